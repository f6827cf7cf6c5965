#pragma once
// The report of an error that reached the top of the program: the message goes to stderr and
// into a message box. The caller then ends the process with exit status 1.
#include <string>

namespace wendry {

class ErrorReport {
public:
    static void Show(const std::string& message);
};

}  // namespace wendry
