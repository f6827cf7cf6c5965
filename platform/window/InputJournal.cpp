// Saving and loading input journals as text.
#include "platform/window/InputJournal.h"

#include <sstream>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

namespace wendry {

std::optional<uint64_t> InputJournal::FindValue(uint32_t id) const {
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->id == id) return it->value;
    return std::nullopt;
}

void InputJournal::Save(const std::string& path) const {
    std::ostringstream out;
    out << "F " << frequency << '\n';
    for (const Value& v : values) out << "V " << v.id << ' ' << v.value << '\n';
    for (const Entry& e : entries) {
        if (e.isCounter)
            out << "C " << e.counter << '\n';
        else
            out << "M " << e.message.message << ' ' << e.message.wParam << ' ' << e.message.lParam << '\n';
    }
    const std::string text = out.str();
    WriteFileAtomically(path, text.data(), text.size());
}

InputJournal InputJournal::Load(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    InputJournal journal;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        std::istringstream fields(line);
        char kind = 0;
        fields >> kind;
        bool ok = false;
        if (kind == 'F') {
            ok = static_cast<bool>(fields >> journal.frequency) && journal.frequency > 0;
        } else if (kind == 'C') {
            int64_t value = 0;
            ok = static_cast<bool>(fields >> value);
            if (ok) journal.AddCounter(value);
        } else if (kind == 'V') {
            Value v;
            ok = static_cast<bool>(fields >> v.id >> v.value);
            if (ok) journal.values.push_back(v);
        } else if (kind == 'M') {
            WindowMessage m;
            ok = static_cast<bool>(fields >> m.message >> m.wParam >> m.lParam);
            if (ok) journal.AddMessage(m);
        }
        if (!ok) throw FileError(path, "bad journal line " + std::to_string(number));
    }
    if (journal.frequency <= 0) throw FileError(path, "no counter frequency");
    return journal;
}

}  // namespace wendry
