/*
 * Builds the dialog that explains one status message, top to bottom: icon and message,
 * explanation, then numbered steps and a how-to area if the detail has them. The constructor makes
 * the widgets once and leaves the icon's glyph and the theme colours to applyStyling(). That
 * method runs again on each theme change, using the state kept from construction, so the contents
 * are never rebuilt.
 */
#include "app/MessageDetailDialog.h"

#include "widgets/theme/ThemeManager.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The heading is styled by its object name alone; applyStyling() does not touch it.
QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-section-header"));
    return label;
}

// Leaves the text format at Qt's default, where the label judges from the text itself whether it
// is rich text. A caller that needs plain or rich text for certain has to set it afterwards, as
// the message and the steps do.
QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

MessageDetailDialog::MessageDetailDialog(StatusOverlay::State state, const QString &text,
                                         const MessageDetail &detail, QWidget *parent)
    : ThemedDialog(parent)
    , state(state)
{
    setWindowTitle(detail.title.isEmpty() ? tr("Details") : detail.title);
    setModal(true);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);

    // Made without a parent; addLayout() below hands it to the dialog's main layout, which then
    // owns it.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // Stays empty here, since its glyph and colour both depend on the state and are set together
    // in applyStyling().
    iconLabel = new QLabel(this);
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    messageLabel = wrappedLabel(text, this);
    // The message itself, like the overlay's, is shown as it stands.
    messageLabel->setTextFormat(Qt::PlainText);
    row->addWidget(messageLabel, 1);
    layout->addLayout(row);

    layout->addWidget(wrappedLabel(
        detail.explanation.isEmpty() ? tr("No additional details have been added for this message yet.")
                                     : detail.explanation,
        this));

    if (!detail.steps.isEmpty()) {
        layout->addWidget(sectionHeading(tr("SUGGESTED SOLUTION"), this));
        QString html = QStringLiteral("<ol style='margin-left:-18px; -qt-list-indent:1;'>");
        // The steps become rich text, so each one is escaped first: "Save & close" goes in with
        // its ampersand as an entity and reads as typed, and an angle bracket cannot start a tag.
        for (const QString &step : detail.steps)
            html += QStringLiteral("<li style='margin-bottom:4px;'>%1</li>").arg(step.toHtmlEscaped());
        html += QStringLiteral("</ol>");
        QLabel *steps = wrappedLabel(html, this);
        steps->setTextFormat(Qt::RichText);
        steps->setObjectName(QStringLiteral("vro-detail-steps"));
        layout->addWidget(steps);
    }

    // The how-to reference of a detail is its howToMedia field.
    if (!detail.howToMedia.isEmpty()) {
        layout->addWidget(sectionHeading(tr("HOW-TO"), this));
        // Made only when the detail names some media, and the value itself is not displayed.
        // Otherwise the pointer keeps its null from the header, which applyStyling() checks for.
        mediaPlaceholder = new QFrame(this);
        mediaPlaceholder->setObjectName(QStringLiteral("vro-media-placeholder"));
        mediaPlaceholder->setMinimumHeight(120);
        auto *mediaLayout = new QVBoxLayout(mediaPlaceholder);
        mediaLayout->setContentsMargins(8, 8, 8, 8);
        auto *note = new QLabel(tr("▶  A short how-to animation will appear here.\n(Coming soon)"), mediaPlaceholder);
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        mediaLayout->addWidget(note);
        layout->addWidget(mediaPlaceholder);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in Qt, so pressing it ends the dialog with the Rejected result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Has to come after the widgets are made, because it uses the icon and message labels without
    // a check.
    applyStyling();
}

void MessageDetailDialog::applyStyling()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    iconLabel->setText(StatusOverlay::glyphFor(state));
    // setStyleSheet() replaces the earlier sheet, so running this again after a theme change does
    // not pile up rules.
    iconLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;")
                                 .arg(UiTheme::rgba(StatusOverlay::colorFor(state))));
    messageLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(UiTheme::rgba(p.text)));
    if (mediaPlaceholder) {
        mediaPlaceholder->setStyleSheet(
            QStringLiteral("QFrame#vro-media-placeholder { border: 1px dashed %1; border-radius: 6px; "
                           "background-color: %2; }QFrame#vro-media-placeholder QLabel { color: %3; font-style: "
                           "italic; background: transparent; }")
                .arg(UiTheme::rgba(p.textSecondary), UiTheme::rgba(p.base), UiTheme::rgba(p.border)));
    }
}

void MessageDetailDialog::onThemeChanged()
{
    // The base class reacts first, so the dialog's own colours are applied last.
    ThemedDialog::onThemeChanged();
    applyStyling();
}

} // namespace VRO
