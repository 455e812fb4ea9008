// Owner of everything a read attaches to a Dwg_Data: the object list, the
// records (bump-allocated, all trivially destructible) and the handle index.
#pragma once

#include "platform/dwg/dwg.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct Dwg_Storage {
    std::vector<Dwg_Object> objects;
    std::unordered_map<uint64_t, uint32_t> byHandle;
    Dwg_Object_Ref modelSpaceRef;
    // Objects the write side added, in order (their records live in the blocks).
    std::vector<Dwg_Object *> created;
    std::vector<Dwg_Object *> createdTableEntries; // the subset that are table entries (layers)

    template <class T> T *make()
    {
        static_assert(std::is_trivially_destructible_v<T>, "records are released without destructors");
        return new (allocate(sizeof(T), alignof(T))) T();
    }

    template <class T> T *makeArray(size_t n)
    {
        static_assert(std::is_trivially_destructible_v<T>, "records are released without destructors");
        if (n == 0)
            return nullptr;
        T *first = static_cast<T *>(allocate(sizeof(T) * n, alignof(T)));
        for (size_t i = 0; i < n; ++i)
            new (first + i) T();
        return first;
    }

    // Zero-terminated copy; bytes after an embedded zero are unreachable anyway.
    char *copyString(std::string_view s)
    {
        char *out = static_cast<char *>(allocate(s.size() + 1, 1));
        if (!s.empty())
            std::memcpy(out, s.data(), s.size());
        out[s.size()] = '\0';
        return out;
    }

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte *cursor_ = nullptr;
    size_t left_ = 0;

    void *allocate(size_t size, size_t align)
    {
        size_t pad = cursor_ ? (align - reinterpret_cast<uintptr_t>(cursor_) % align) % align : 0;
        if (!cursor_ || pad + size > left_) {
            // Large strings and arrays get a block of their own.
            const size_t want = size + align > kBlockSize / 4 ? size + align : kBlockSize;
            blocks_.push_back(std::make_unique<std::byte[]>(want));
            std::byte *block = blocks_.back().get();
            pad = (align - reinterpret_cast<uintptr_t>(block) % align) % align;
            if (want != kBlockSize)
                return block + pad;
            cursor_ = block;
            left_ = want;
        }
        std::byte *out = cursor_ + pad;
        cursor_ = out + size;
        left_ -= pad + size;
        return out;
    }
};

namespace VRO::DwgModel {

// A read starts from an empty drawing but keeps the caller's options.
inline void clearKeepingOptions(Dwg_Data *dwg)
{
    const uint32_t opts = dwg->opts;
    dwg_free(dwg);
    dwg->opts = opts;
}

// Table, layer and block names compare without regard to ASCII case.
inline bool equalsIgnoringAsciiCase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Release names ($ACADVER) of the releases from R13 on, with their numbers.
inline constexpr std::pair<std::string_view, DWG_VERSION_TYPE> kReleaseNames[] = {
    {"AC1012", R_13},   {"AC1014", R_14},   {"AC1015", R_2000}, {"AC1018", R_2004},
    {"AC1021", R_2007}, {"AC1024", R_2010}, {"AC1027", R_2013}, {"AC1032", R_2018},
};

inline DWG_VERSION_TYPE versionFromRelease(std::string_view name)
{
    for (const auto &[text, version] : kReleaseNames)
        if (name == text)
            return version;
    return R_INVALID;
}

inline const char *releaseNameOf(DWG_VERSION_TYPE version)
{
    for (const auto &[text, v] : kReleaseNames)
        if (v == version)
            return text.data();
    return nullptr;
}

} // namespace VRO::DwgModel
