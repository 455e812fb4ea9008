#pragma once

// The embedding library, included before anything of Qt's: Python's headers
// use "slots" as a member name, which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#include <pybind11/pybind11.h>
#pragma pop_macro("slots")

#include <QByteArray>
#include <QString>

// The embedding library's types are hidden, which would hide every function
// that takes or returns one; those the suites and other libraries call say so.
#define VRO_PY_EXPORT __attribute__((visibility("default")))

namespace pybind11::detail {

// QString as Python str, through UTF-8. A str with lone surrogates is not
// text and does not convert; text coming back never fails.
template <>
struct type_caster<QString>
{
    PYBIND11_TYPE_CASTER(QString, const_name("str"));

    bool load(handle src, bool)
    {
        if (!src || !PyUnicode_Check(src.ptr()))
            return false;
        Py_ssize_t size = 0;
        const char *data = PyUnicode_AsUTF8AndSize(src.ptr(), &size);
        if (!data) {
            PyErr_Clear();
            return false;
        }
        value = QString::fromUtf8(data, size);
        return true;
    }

    static handle cast(const QString &text, return_value_policy, handle)
    {
        const QByteArray utf8 = text.toUtf8();
        return PyUnicode_DecodeUTF8(utf8.constData(), utf8.size(), "replace");
    }
};

} // namespace pybind11::detail
