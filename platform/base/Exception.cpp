#include "platform/base/Exception.h"

namespace wendry {

FileError::FileError(const std::string& path, const std::string& what)
    : Exception(path + ": " + what), path_(path) {}

}  // namespace wendry
