/*
 * Converts model bytes to binary glTF. toGlb() converts glTF input in this process through
 * toGlbHere(), and hands other formats to MeshWorker by way of files in a temporary folder.
 * toGlbHere() reads the bytes with Assimp under a process-wide lock, scales the vertices, exports
 * them and replaces non-ASCII bytes in the JSON. Files beside the model are opened through
 * BesideModelIO, which limits them to one folder. Failures give an empty array and, if the caller
 * passed a place for it, a reason.
 */
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"
#include "mesh/model/GlbChunks.h"
#include "mesh/model/MeshConversion.h"
#include "mesh/model/MeshWorker.h"

#include <assimp/Exporter.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cfloat>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRO {

// One mutex for the process, created on first use. It is not recursive: code that holds it and
// calls toGlbHere() on the same thread would deadlock.
std::mutex &AssimpConverter::lock()
{
    static std::mutex m;
    return m;
}

namespace {

// The JSON chunk of a GLB in ASCII only: names in other encodings become "?",
// no length changes.
void asciiOnlyJson(QByteArray &glb)
{
    // The GLB header alone takes 12 bytes, and the magic number can be read only if they are
    // there.
    if (glb.size() < 12 || gltf::readLe32(glb.constData()) != gltf::kMagic)
        return;
    std::int64_t at = -1, length = 0;
    gltf::walkChunks(glb, [&](quint32 type, const char *data, std::int64_t n) {
        if (type != gltf::kChunkJson)
            return true;
        // Kept as an offset because the non-const data() below may move the bytes to a new buffer,
        // which would leave this pointer behind.
        at = data - glb.constData();
        length = n;
        return false;
    });
    if (at < 0)
        return;
    char *p = glb.data() + at;
    for (std::int64_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            p[i] = '?';
}

// What the model library may open besides the model itself (an OBJ's
// material library, a glTF's buffers): a plain file directly in the folder,
// of bounded size, never a FIFO, device or link, nor anything when there is
// no folder.
class BesideModelIO : public Assimp::IOSystem
{
public:
    explicit BesideModelIO(QString folder)
        : folder(std::move(folder))
    {
    }

    bool Exists(const char *name) const override { return !readable(name).isEmpty(); }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream *Open(const char *name, const char *mode) override
    {
        // The name is checked again here, since Open() can be called without Exists(). Modes other
        // than reading are refused.
        const QByteArray path = readable(name);
        if (path.isEmpty() || !mode || mode[0] != 'r')
            return nullptr;
        // Not blocking: a FIFO put in the plain file's place after the look
        // above opens at once and is refused below.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat st{};
        std::unique_ptr<uint8_t[]> data;
        size_t length = 0;
        // Asks the open descriptor rather than the name, so type and size are those of the file
        // that will be read.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= AssimpConverter::kMaxMaterialFileBytes) {
            length = size_t(st.st_size);
            data.reset(new uint8_t[length + 1]);
            size_t got = 0;
            // read() may return fewer bytes than asked for. On an end or an error the loop stops,
            // and the stream gets the length that really arrived.
            while (got < length) {
                const ssize_t n = ::read(fd, data.get() + got, length - got);
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            length = got;
        }
        ::close(fd);
        // Still null when the descriptor failed the test above; an empty regular file does get a
        // buffer and opens as an empty stream.
        if (!data)
            return nullptr;
        // The last argument gives the buffer to the stream, which frees it when Close() deletes
        // the stream.
        return new Assimp::MemoryIOStream(data.release(), length, true);
    }
    void Close(Assimp::IOStream *stream) override { delete stream; }

private:
    // The path of a plain file of bounded size the name stands for, or
    // empty; looked at without opening it.
    QByteArray readable(const char *name) const
    {
        struct stat st{};
        const QByteArray path = resolve(name);
        // lstat() does not follow a link, so a link is seen as one and refused, even when it
        // points to a plain file.
        if (path.isEmpty() || ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_size > AssimpConverter::kMaxMaterialFileBytes)
            return {};
        return path;
    }
    // Some readers join a name to the folder they pushed ("/" or "./" for a
    // model without one): that prefix goes, and what is left must be a
    // single plain name.
    QByteArray resolve(const char *name) const
    {
        if (folder.isEmpty() || !name)
            return {};
        QByteArray n(name);
        // One prefix is removed at most: "./wood.mtl" becomes "wood.mtl", while "./tex/wood.mtl"
        // still holds a slash and is refused below.
        if (n.startsWith("./"))
            n.remove(0, 2);
        else if (n.startsWith('/'))
            n.remove(0, 1);
        if (n.isEmpty() || n == "." || n == ".." || n.contains('/') || n.contains('\\'))
            return {};
        return QFile::encodeName(folder) + '/' + n;
    }

    QString folder;
};

void setError(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

} // namespace

QByteArray AssimpConverter::toGlb(const QByteArray &bytes, const QString &formatHint, double scale, QString *error,
                                  const QString &materialFolder)
{
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("empty model bytes"));
        return {};
    }
    const meshconversion::ConversionInput in = meshconversion::conversionInput(bytes, formatHint);
    if (!in.refused.isEmpty()) {
        setError(error, in.refused);
        return {};
    }
    if (in.gltf)
        return toGlbHere(bytes, in.format, scale, materialFolder, error);

    // The folder and its files are deleted when this object goes out of scope, so the result has
    // to be read into memory before returning.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        setError(error, QStringLiteral("no temporary folder for the conversion"));
        return {};
    }
    QString source;
    if (const QString why = meshconversion::writeSource(bytes, in.format, scratch.path(), source); !why.isEmpty()) {
        setError(error, why);
        return {};
    }
    const QString output = scratch.filePath(QStringLiteral("converted.glb"));
    // Seventeen significant digits carry a double through text without loss, so the worker scales
    // by exactly the same value.
    QStringList arguments = {QStringLiteral("glb"), source, output, in.format, QString::number(scale, 'g', 17)};
    // Made absolute so that it does not depend on the worker's current folder. Without a material
    // folder the argument is left out altogether.
    if (!materialFolder.isEmpty())
        arguments << QFileInfo(materialFolder).absoluteFilePath();
    if (const QString why = MeshWorker::run(arguments, scratch.path()); !why.isEmpty()) {
        setError(error, why);
        qWarning().noquote() << "[import3d] conversion to GLB failed:" << why;
        return {};
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("the model converter wrote no model"));
        return {};
    }
    return file.readAll();
}

QByteArray AssimpConverter::toGlbHere(const QByteArray &bytes, const QString &formatHint, double scale,
                                      const QString &materialFolder, QString *error)
{
    // A damaged binary glTF makes the model library read past its buffer.
    if (bytes.isEmpty() || !GltfCompliance::modelLibraryMayRead(bytes)) {
        setError(error, QStringLiteral("model refused"));
        return {};
    }
    // Held until return, so import, scaling and export of one model finish before the next begins.
    std::lock_guard<std::mutex> guard(lock());
    Assimp::Importer importer;
    // The importer takes ownership of the handler and deletes it. An empty folder makes the
    // handler refuse whatever is asked for.
    importer.SetIOHandler(new BesideModelIO(materialFolder));
    const QByteArray hint = formatHint.toLower().toLatin1();
    // PreTransformVertices bakes the node transforms into the vertices, which the scaling below
    // relies on. The scene belongs to the importer and is valid only as long as it lives.
    const aiScene *scene = importer.ReadFileFromMemory(
        bytes.constData(), size_t(bytes.size()),
        aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_GenSmoothNormals
            | aiProcess_PreTransformVertices,
        hint.constData());
    // A scene the reader could not finish is no model to store.
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode || scene->mNumMeshes == 0) {
        const QString why = QString::fromUtf8(importer.GetErrorString()).trimmed();
        setError(error, why.isEmpty() ? QStringLiteral("the model holds no mesh")
                                      : QStringLiteral("the model cannot be read: %1").arg(why));
        return {};
    }
    // Starts inside out so that the first vertex sets both corners. The box is measured before
    // scaling and serves the log line alone; the model is not moved.
    aiVector3D lo(FLT_MAX, FLT_MAX, FLT_MAX);
    aiVector3D hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh *mesh = scene->mMeshes[m];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D &p = mesh->mVertices[v];
            lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    qDebug().noquote().nospace() << "[gdtf3ds] toGlb ext=" << formatHint << " numMeshes=" << scene->mNumMeshes
                                 << " authored AABB lo=" << lo.x << "," << lo.y << "," << lo.z << " hi=" << hi.x
                                 << "," << hi.y << "," << hi.z << " (no recenter)";
    // Zero, a negative value and NaN leave the size as it is. With 0.001 a coordinate of 2500
    // becomes 2.5. The normals stay valid because the factor is the same on all axes.
    if (scale > 0 && scale != 1.0)
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            aiMesh *mesh = scene->mMeshes[m];
            for (unsigned v = 0; v < mesh->mNumVertices; ++v)
                mesh->mVertices[v] *= ai_real(scale);
        }
    Assimp::Exporter exporter;
    const aiExportDataBlob *blob = exporter.ExportToBlob(scene, "glb2");
    if (!blob || !blob->data || blob->size == 0) {
        setError(error, QStringLiteral("the model could not be written as GLB"));
        return {};
    }
    // Copies the data, because the blob belongs to the exporter and goes with it on return.
    QByteArray glb(static_cast<const char *>(blob->data), qsizetype(blob->size));
    asciiOnlyJson(glb);
    return glb;
}

} // namespace VRO
