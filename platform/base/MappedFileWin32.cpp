// Read-only whole-file mapping over Win32 file mappings.
#include "platform/base/MappedFile.h"

#include <windows.h>

#include "platform/base/FileStream.h"
#include "platform/base/WideTextWin32.h"

namespace wendry {

MappedFile::MappedFile(const std::string& path) {
    HANDLE file = ::CreateFileW(WideFromUtf8(NativePath(path)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER fileSize{};
    // Only a disk file whose size is above zero and fits size_t is mapped; a pipe, a device or an
    // empty file leaves the empty mapping.
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &fileSize) && fileSize.QuadPart > 0 &&
        uint64_t(fileSize.QuadPart) <= SIZE_MAX) {
        if (HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
            // A view length of zero maps the whole file, so size_ takes the size read above.
            if (void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
                data_ = static_cast<const uint8_t*>(view);
                size_ = static_cast<size_t>(fileSize.QuadPart);
            }
            // The view keeps the mapping and the file alive until it is unmapped.
            ::CloseHandle(mapping);
        }
    }
    ::CloseHandle(file);
}

MappedFile::~MappedFile() {
    // Unmapping the view also lets go of the mapping and the file, whose handles the constructor
    // has already closed.
    if (data_) ::UnmapViewOfFile(data_);
}

}  // namespace wendry
