// A file error's message names the file as the player's system writes names.
#include "platform/base/Exception.h"

#include "platform/base/FileStream.h"

namespace wendry {

FileError::FileError(const std::string& path, const std::string& what)
    : Exception(DisplayPath(path) + ": " + what), path_(path) {}

}  // namespace wendry
