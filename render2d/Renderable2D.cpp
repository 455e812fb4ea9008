#include "render2d/Renderable2D.h"

#include "platform/rhi/Rhi.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VRO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VRO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VRO_POISON(p, n) ((void)(p), (void)(n))
#define VRO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace VRO {

namespace {

// Large enough that a drawing needs few, small enough that an emptied one
// is soon reused. Huge pages were tried: zeroing one made a record's first
// touch slower than faulting four-kilobyte pages; so was faulting the pages
// in on another thread ahead of a bulk build.
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
constexpr std::size_t kSlotBytes = (sizeof(Renderable2D) + 15) & ~std::size_t(15);

struct RecordBlock
{
    std::uint32_t bumped = 0;
    std::uint32_t live = 0;
    bool open = false;
    std::vector<std::uint32_t> freeSlots;
};

constexpr std::size_t kHeaderBytes = (sizeof(RecordBlock) + 63) & ~std::size_t(63);
constexpr std::uint32_t kSlotsPerBlock = std::uint32_t((kBlockBytes - kHeaderBytes) / kSlotBytes);
static_assert(kSlotsPerBlock > 0);

char *payloadOf(RecordBlock *block)
{
    return reinterpret_cast<char *>(block) + kHeaderBytes;
}

RecordBlock *blockOf(void *record)
{
    return reinterpret_cast<RecordBlock *>(reinterpret_cast<std::uintptr_t>(record) & ~(kBlockBytes - 1));
}

class RecordBlocks
{
public:
    void *allocate()
    {
        std::lock_guard lock(mutex);
        RecordBlock *block = openBlocks.empty() ? newBlock() : openBlocks.back();
        std::uint32_t slot;
        if (!block->freeSlots.empty()) {
            slot = block->freeSlots.back();
            block->freeSlots.pop_back();
        } else {
            slot = block->bumped++;
        }
        ++block->live;
        ++liveRecords;
        if (block->freeSlots.empty() && block->bumped == kSlotsPerBlock) {
            openBlocks.pop_back();
            block->open = false;
        }
        char *record = payloadOf(block) + std::size_t(slot) * kSlotBytes;
        VRO_UNPOISON(record, sizeof(Renderable2D));
        return record;
    }

    void release(void *record)
    {
        RecordBlock *block = blockOf(record);
        const auto slot = std::uint32_t((static_cast<char *>(record) - payloadOf(block)) / kSlotBytes);
        VRO_POISON(record, kSlotBytes);
        std::lock_guard lock(mutex);
        --liveRecords;
        if (--block->live == 0) {
            if (block->open)
                openBlocks.erase(std::find(openBlocks.begin(), openBlocks.end(), block));
            retireBlock(block);
            return;
        }
        block->freeSlots.push_back(slot);
        if (!block->open) {
            block->open = true;
            openBlocks.push_back(block);
        }
    }

    Renderable2D::BlockStats stats()
    {
        std::lock_guard lock(mutex);
        std::size_t free = 0;
        for (RecordBlock *block : openBlocks)
            free += block->freeSlots.size() + (kSlotsPerBlock - block->bumped);
        free += spareBlocks.size() * kSlotsPerBlock;
        return {liveRecords, blockCount, free, kSlotsPerBlock};
    }

private:
    RecordBlock *newBlock()
    {
        RecordBlock *block = nullptr;
        if (!spareBlocks.empty()) {
            block = spareBlocks.back();
            spareBlocks.pop_back();
        } else {
            block = mapBlock();
        }
        block->open = true;
        openBlocks.push_back(block);
        return block;
    }

    RecordBlock *mapBlock()
    {
        // Twice the size, then the unaligned ends go: a record finds its
        // block by masking its address.
        void *mapped = mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (const std::uintptr_t tail = start + 2 * kBlockBytes - (aligned + kBlockBytes))
            munmap(reinterpret_cast<void *>(aligned + kBlockBytes), tail);
        void *base = reinterpret_cast<void *>(aligned);
        ++blockCount;
        auto *block = new (base) RecordBlock;
        VRO_POISON(payloadOf(block), kBlockBytes - kHeaderBytes);
        return block;
    }

    // Empty blocks stay mapped, their pages given back lazily: the kernel
    // takes them only when it needs memory, and the next drawing's records
    // reuse whatever it left without faulting fresh pages in again. Beyond a
    // bound the address space goes back too.
    void retireBlock(RecordBlock *block)
    {
        block->open = false;
        block->bumped = 0;
        std::vector<std::uint32_t>().swap(block->freeSlots);
        if (spareBlocks.size() < kSpareBlocks) {
            VRO_UNPOISON(payloadOf(block), kBlockBytes - kHeaderBytes);
            madvise(payloadOf(block), kBlockBytes - kHeaderBytes, kLazyFree);
            VRO_POISON(payloadOf(block), kBlockBytes - kHeaderBytes);
            spareBlocks.push_back(block);
            return;
        }
        block->~RecordBlock();
        VRO_UNPOISON(payloadOf(block), kBlockBytes - kHeaderBytes);
        munmap(block, kBlockBytes);
        --blockCount;
    }

#ifdef MADV_FREE
    static constexpr int kLazyFree = MADV_FREE;
#else
    static constexpr int kLazyFree = MADV_DONTNEED;
#endif
    static constexpr std::size_t kSpareBlocks = 128;

    std::mutex mutex;
    std::vector<RecordBlock *> openBlocks;
    std::vector<RecordBlock *> spareBlocks;
    std::size_t liveRecords = 0;
    std::size_t blockCount = 0;
};

// Never destroyed: records may outlive every other static at exit.
RecordBlocks &recordBlocks()
{
    static auto *blocks = new RecordBlocks;
    return *blocks;
}

} // namespace

void *Renderable2D::operator new(std::size_t size)
{
    Q_ASSERT(size == sizeof(Renderable2D));
    (void)size;
    return recordBlocks().allocate();
}

void Renderable2D::operator delete(void *record) noexcept
{
    if (record)
        recordBlocks().release(record);
}

Renderable2D::BlockStats Renderable2D::blockStats()
{
    return recordBlocks().stats();
}

Renderable2D::Renderable2D(const UniqueId &recordId)
    : id(recordId)
{
}

Renderable2D::~Renderable2D()
{
    releaseBuffers();
}

void Renderable2D::setWorldPath(const QPainterPath &path)
{
    worldPath = path;
    worldBounds = path.boundingRect();
    hasFillClosePoint = false;
    fillClosePoint = QPointF(0.0, 0.0);
    geometryDirty = true;
    buffersDirty = true;
}

void Renderable2D::setFillClosePoint(const QPointF &point)
{
    fillClosePoint = point;
    hasFillClosePoint = true;
    geometryDirty = true;
    buffersDirty = true;
    // Grown from the old rectangle as it is; an empty one still counts as its corner.
    const double left = std::min(worldBounds.x(), point.x());
    const double top = std::min(worldBounds.y(), point.y());
    const double right = std::max(worldBounds.x() + worldBounds.width(), point.x());
    const double bottom = std::max(worldBounds.y() + worldBounds.height(), point.y());
    worldBounds = QRectF(left, top, right - left, bottom - top);
}

void Renderable2D::clearFillClosePoint()
{
    if (!hasFillClosePoint)
        return;
    hasFillClosePoint = false;
    fillClosePoint = QPointF(0.0, 0.0);
    geometryDirty = true;
    buffersDirty = true;
}

void Renderable2D::setTextureImage(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGBA8888)
        textureImage = image;
    else
        textureImage = image.convertToFormat(QImage::Format_RGBA8888);
    textureDirty = true;
}

void Renderable2D::releaseBuffers()
{
    delete fillVertexBuffer;
    fillVertexBuffer = nullptr;
    delete fillIndexBuffer;
    fillIndexBuffer = nullptr;
    fillIndexCount = 0;
    delete textureQuadBuffer;
    textureQuadBuffer = nullptr;
    delete textureBindings;
    textureBindings = nullptr;
    delete texture;
    texture = nullptr;
    textureDirty = true;
    buffersDirty = true;
}

} // namespace VRO
