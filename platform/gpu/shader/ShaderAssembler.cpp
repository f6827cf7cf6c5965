// The shader assembler: one statement per line, `;` and `//` comments, the register, swizzle,
// mask, modifier and relative-addressing syntax of the Direct3D 9 assembler for shader models 2
// and 3.
// Numbers are parsed without the C locale's help so a German desktop assembles the same bytes.
#include "platform/gpu/shader/ShaderAssembler.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/gpu/shader/ShaderBytecode.h"
#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::shader {
namespace {

// Thrown by every parsing step and caught only in AssembleShader, which puts the current line
// number in front of `what`.
struct SyntaxError {
    std::string what;
};

// The cast to unsigned char keeps std::tolower defined for bytes above 127. Register names,
// mnemonics and modifiers are all compared in this lower-case form.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// isspace also strips a trailing '\r', so text with CRLF line ends assembles the same as text with
// LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Every separator makes a part, so empty parts survive: "r0,,r1" gives three parts with an empty
// middle one, and an empty string gives one empty part. Callers reject the empties where they
// matter.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Running i up to s.size() lets the end of the string close the last part without a separator
    // after it.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.push_back(Trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

// Digits only, with no sign or spaces. At most nine digits are allowed, so the value (at most
// 999999999) fits a 32-bit unsigned, and ParseIntBits can negate it within int32_t.
bool ParseUInt(std::string_view s, unsigned& v) {
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// Takes a leading sign off `s`, with any spaces after it: `- 1.0` is written as `-1.0` is, as
// the spacing of a negated source register is free.
bool TakeSign(std::string_view& s) {
    s = Trim(s);
    bool neg = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s = Trim(s.substr(1));
    }
    return neg;
}

// Parses a def constant into its IEEE bit pattern, dropping an optional trailing f or F first.
// std::from_chars ignores the locale, so "1.5" parses everywhere and "1,5" never reads as a
// number.
uint32_t ParseFloatBits(std::string_view text) {
    std::string_view s = Trim(text);
    const bool neg = TakeSign(s);
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.remove_suffix(1);
    float f = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    // The leading '-' test rejects a second sign such as "--1", which TakeSign leaves for
    // from_chars. Any characters left over after from_chars also fail.
    if (s.empty() || s.front() == '-' || ec != std::errc() || p != s.data() + s.size())
        throw SyntaxError{"bad number '" + std::string(Trim(text)) + "'"};
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return neg ? bits ^ 0x80000000u : bits;  // the sign bit alone, so -0 stays -0
}

// Parses a defi value: an optional sign with spaces allowed after it, then up to nine decimal
// digits. The result is the two's-complement bits, so "-1" gives 0xFFFFFFFF.
uint32_t ParseIntBits(std::string_view s) {
    const bool neg = TakeSign(s);
    unsigned v;
    if (!ParseUInt(s, v)) throw SyntaxError{"bad integer '" + std::string(s) + "'"};
    const int32_t i = neg ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    return static_cast<uint32_t>(i);
}

// Splits a register type over two token fields: its low three bits go to bits 28 to 30, and its
// bits 3 and 4 go to bits 11 and 12. For example, type 9 sets bit 28 and bit 11.
uint32_t TypeBits(uint8_t type) { return (static_cast<uint32_t>(type & 7) << 28) | (static_cast<uint32_t>(type & 0x18) << 8); }

// A parsed register. `number` already includes any constant offsets from the brackets, and
// relToken is the extra word written after the register's own token when `relative` is set.
struct Reg {
    uint8_t type = 0;
    unsigned number = 0;
    bool relative = false;
    uint32_t relToken = 0;
};

// Register names by their lower-case prefix, longest first where one begins another. A number
// follows the prefix unless the entry gives it (number >= 0); some prefixes hold only where
// their rule does.
enum class PrefixRule : uint8_t {
    kAlways,
    kIndexFollows,  // a digit or '[' right after it: the vs_3_0 output o# / o[aL + n]
    kVertexOnly,    // a0
    kPixelOnly,     // t#
};
// One table entry. A negative `number` means the digits come from the text; otherwise the entry
// names one fixed register.
struct RegisterPrefix {
    const char* prefix;
    uint8_t type;
    int number;
    PrefixRule rule = PrefixRule::kAlways;
};
// The first matching prefix wins, so "opos", "od", "ot" and "oc" come before "o", "vpos" and
// "vface" before "v", and "al" before "a". The pixel-only "t" shares its type with "a" and is told
// apart only by the stage check.
constexpr RegisterPrefix kRegisterPrefixes[] = {
    {"opos", kRegRastOut, 0}, {"ofog", kRegRastOut, 1}, {"opts", kRegRastOut, 2}, {"odepth", kRegDepthOut, 0},
    {"vpos", kRegMiscType, 0}, {"vface", kRegMiscType, 1}, {"od", kRegAttrOut, -1}, {"ot", kRegTexCrdOut, -1},
    {"oc", kRegColorOut, -1}, {"o", kRegTexCrdOut, -1, PrefixRule::kIndexFollows},
    {"al", kRegLoop, 0}, {"r", kRegTemp, -1}, {"v", kRegInput, -1}, {"c", kRegConst, -1},
    {"a", kRegAddr, -1, PrefixRule::kVertexOnly}, {"t", kRegAddr, -1, PrefixRule::kPixelOnly},
    {"s", kRegSampler, -1}, {"i", kRegConstInt, -1}, {"b", kRegConstBool, -1}, {"l", kRegLabel, -1},
    {"p", kRegPredicate, -1},
};

// The register kind at the start of `low`; returns where its number (or what follows) begins.
size_t ParseRegisterKind(const std::string& low, std::string_view text, Stage stage, Reg& r, bool& numbered) {
    // The text is already lowercased here, so "oPos", "aL" and "vFace" match.
    for (const RegisterPrefix& p : kRegisterPrefixes) {
        const size_t n = std::strlen(p.prefix);
        if (low.compare(0, n, p.prefix) != 0) continue;
        // Without a digit or '[' after it, a bare "o" is not taken; since no later entry starts
        // with "o", such a name ends in the unknown-register error.
        if (p.rule == PrefixRule::kIndexFollows &&
            !(n < low.size() && (std::isdigit(static_cast<unsigned char>(low[n])) || low[n] == '[')))
            continue;
        // The stage checks throw instead of trying later entries, so "a0" in a pixel shader is
        // reported for what it is rather than as unknown.
        if (p.rule == PrefixRule::kVertexOnly && stage != Stage::Vertex)
            throw SyntaxError{"a0 exists only in vertex shaders"};
        if (p.rule == PrefixRule::kPixelOnly && stage != Stage::Pixel)
            throw SyntaxError{"t# exists only in pixel shaders"};
        r.type = p.type;
        // `numbered` tells ParseRegister whether digits must follow. For fixed entries r.number is
        // set here, and parsing resumes right after the name.
        numbered = p.number < 0;
        if (!numbered) r.number = static_cast<unsigned>(p.number);
        return n;
    }
    throw SyntaxError{"unknown register '" + std::string(text) + "'"};
}

// The register number at low[i]; returns where it ends. c[a0.x + n], and in shader model 3
// v[aL + n] and o[aL + n], may leave it out.
size_t ParseRegisterNumber(const std::string& low, size_t i, std::string_view text, Reg& r) {
    size_t j = i;
    while (j < low.size() && std::isdigit(static_cast<unsigned char>(low[j]))) ++j;
    if (j > i) {
        if (!ParseUInt(std::string_view(low).substr(i, j - i), r.number)) throw SyntaxError{"register number too large"};
        return j;
    }
    // Only constants, inputs and texture-coordinate outputs may leave out the number before a
    // bracket, e.g. c[a0.x + 4]. The number then starts at 0 and comes wholly from the offsets.
    const bool indexable = r.type == kRegConst || r.type == kRegInput || r.type == kRegTexCrdOut;
    if (!(indexable && i < low.size() && low[i] == '['))
        throw SyntaxError{"register '" + std::string(text) + "' needs a number"};
    return i;
}

// The relative part "[aL + n]" / "[a0.x + n]" starting at low[i] (the '['); its offsets are added
// to the number. Returns where it ends.
size_t ParseRelativeAddress(const std::string& low, size_t i, Reg& r) {
    // The first ']' after the '[' ends the part; what follows it goes back to the caller as the
    // mask or swizzle.
    const size_t close = low.find(']', i);
    if (close == std::string::npos) throw SyntaxError{"missing ]"};
    bool haveAddr = false;
    // Terms are split on '+' only and trimmed, so spacing is free but subtraction is not accepted.
    // Each numeric term adds to the number: c2[a0.x + 3] addresses 5, and c[1 + 2] addresses 3.
    for (std::string_view term : Split(std::string_view(low).substr(i + 1, close - i - 1), '+')) {
        unsigned v;
        if (ParseUInt(term, v)) {
            r.number += v;
        } else if (term == "al") {
            if (haveAddr) throw SyntaxError{"two address registers"};
            haveAddr = true;
            r.relToken = 0xF0E40800u;
        } else if (term.size() == 4 && term.substr(0, 3) == "a0." && std::strchr("xyzw", term[3])) {
            if (haveAddr) throw SyntaxError{"two address registers"};
            haveAddr = true;
            // comp is the letter's position in "xyzw". Multiplying it by 0x55 repeats it in all
            // four two-bit fields, so a0.y (comp 1) puts 0x55 in bits 16 to 23, the swizzle yyyy
            // in ParseSwizzle's layout.
            const uint32_t comp = static_cast<uint32_t>(std::strchr("xyzw", term[3]) - "xyzw");
            r.relToken = 0xB0000000u | ((comp * 0x55u) << 16);
        } else if (term == "a0") {
            throw SyntaxError{"relative address needs a component (a0.x)"};
        } else {
            throw SyntaxError{"bad relative address '" + std::string(term) + "'"};
        }
    }
    // A bracket holding only numbers leaves the register direct, with the offsets folded into its
    // number.
    r.relative = haveAddr;
    return close + 1;
}

// Parses a register name with optional relative part; `rest` receives what follows (".xyz").
Reg ParseRegister(std::string_view text, Stage stage, std::string_view& rest) {
    // Parses in order: the prefix, then digits when the prefix needs them, then an optional
    // bracket. Everything after goes to `rest`, which the caller reads as a mask, swizzle or
    // modifier.
    Reg r;
    const std::string low = Lower(text);
    bool numbered = true;
    size_t i = ParseRegisterKind(low, text, stage, r, numbered);
    if (numbered) i = ParseRegisterNumber(low, i, text, r);
    if (i < low.size() && low[i] == '[') i = ParseRelativeAddress(low, i, r);
    // Checked after the offsets are added. The number is ORed into the token's low bits, and the
    // 2047 limit keeps it clear of bit 11, where TypeBits writes.
    if (r.number > 2047) throw SyntaxError{"register number too large"};
    // `rest` is cut from the original text, not from `low`, so its case survives; the index is
    // valid in both because Lower keeps the length.
    rest = text.substr(i);
    return r;
}

// The letters r, g, b and a are accepted in place of x, y, z and w.
int CompIndex(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

// No suffix means all four components (0xF). Otherwise one to four letters must come in strictly
// increasing order, each setting bit k, so ".xz" gives 0b0101 while ".zx" or ".xx" is rejected.
uint8_t ParseMask(std::string_view rest) {
    if (rest.empty()) return 0xF;
    if (rest.front() != '.' || rest.size() < 2 || rest.size() > 5) throw SyntaxError{"bad write mask '" + std::string(rest) + "'"};
    uint8_t mask = 0;
    int last = -1;
    for (char c : rest.substr(1)) {
        const int k = CompIndex(c);
        if (k < 0 || k <= last) throw SyntaxError{"bad write mask '" + std::string(rest) + "'"};
        mask |= static_cast<uint8_t>(1 << k);
        last = k;
    }
    return mask;
}

// No suffix gives 0xE4, the identity xyzw, with component c's source in bits 2c and 2c+1 (0 + 1*4
// + 2*16 + 3*64 = 228).
uint8_t ParseSwizzle(std::string_view rest) {
    if (rest.empty()) return 0xE4;
    if (rest.front() != '.' || rest.size() < 2 || rest.size() > 5) throw SyntaxError{"bad swizzle '" + std::string(rest) + "'"};
    std::string_view letters = rest.substr(1);
    uint8_t swz = 0;
    int k = 0;
    for (int c = 0; c < 4; ++c) {
        // A short swizzle repeats its last letter: ".xy" reads as xyyy, giving 0 | 1<<2 | 1<<4 |
        // 1<<6 = 0x54. A single letter fills all four slots.
        const char ch = letters[std::min<size_t>(static_cast<size_t>(c), letters.size() - 1)];
        k = CompIndex(ch);
        if (k < 0) throw SyntaxError{"bad swizzle '" + std::string(rest) + "'"};
        swz |= static_cast<uint8_t>(k << (2 * c));
    }
    return swz;
}

// Holds the state of one assembly. Statement is called once per non-empty, comment-free line in
// source order, and the first call must be the version. `tokens` then holds the program, still
// without its end token.
class Assembler {
public:
    std::vector<uint32_t> tokens;
    std::vector<std::pair<uint32_t, int>> lineOfWord;  // instruction word -> source line
    // Set by Version; it decides which stage-bound register prefixes are allowed.
    Stage stage = Stage::Vertex;
    // Until this is true, the next statement is parsed only as the version.
    bool haveVersion = false;

    void Statement(std::string_view s, int line) {
        if (!haveVersion) {
            Version(Lower(s));
            return;
        }
        // Reset here so a predicate never carries over from the previous line.
        predicate_ = 0;
        if (!s.empty() && s.front() == '(') {
            // (p0), (!p0), (p0.x): the instruction is predicated.
            const size_t close = s.find(')');
            if (close == std::string_view::npos) throw SyntaxError{"missing ) after the predicate"};
            std::vector<uint32_t> w;
            Src(s.substr(1, close - 1), w);
            // Requiring exactly one word rules out relative addressing, which would add a second
            // word. The type is read back from the two fields that TypeBits fills.
            if (w.size() != 1 || ((w[0] >> 28) & 7) != (kRegPredicate & 7) || ((w[0] >> 11) & 3) != (kRegPredicate >> 3))
                throw SyntaxError{"an instruction can only be predicated on p0"};
            // The whole source token is kept, with its swizzle and any '!' modifier, and
            // Instruction later places it after the destination.
            predicate_ = w[0];
            s = Trim(s.substr(close + 1));
        }
        // The mnemonic runs to the first white space; the rest is split on commas into operands.
        size_t sp = 0;
        while (sp < s.size() && !std::isspace(static_cast<unsigned char>(s[sp]))) ++sp;
        const std::string mnemonic = Lower(s.substr(0, sp));
        std::vector<std::string_view> ops;
        std::string_view rest = Trim(s.substr(sp));
        if (!rest.empty()) ops = Split(rest, ',');
        for (auto& o : ops)
            if (o.empty()) throw SyntaxError{"empty operand"};
        // Recorded before Instruction emits anything, so each entry points at the instruction
        // token. AssembleShader uses these pairs to map a translator word index back to a source
        // line.
        lineOfWord.push_back({static_cast<uint32_t>(tokens.size()), line});
        Instruction(mnemonic, ops);
    }

private:
    uint32_t predicate_ = 0;  // predicate token of the current statement, 0 for none
    // Becomes 3 only after a *_3_0 version; it gates the _abs source modifier.
    int major_ = 2;

    // Dots count as underscores, so "vs.3.0" reads as vs_3_0. The kind goes in the high half of
    // the token and the version in the low half, so ps_3_0 gives 0xFFFF0300.
    void Version(const std::string& s) {
        std::string v = s;
        for (char& c : v)
            if (c == '.') c = '_';
        uint32_t kind;
        if (v.rfind("vs_", 0) == 0) kind = 0xFFFE0000u, stage = Stage::Vertex;
        else if (v.rfind("ps_", 0) == 0) kind = 0xFFFF0000u, stage = Stage::Pixel;
        else throw SyntaxError{"the first statement must be the version (vs_2_0 or ps_2_0)"};
        uint32_t ver;
        if (v == "vs_2_0" || v == "ps_2_0") ver = 0x0200;
        else if (v == "vs_2_x" || v == "ps_2_x") ver = 0x0201;
        else if (v == "vs_3_0" || v == "ps_3_0") ver = 0x0300, major_ = 3;
        else throw SyntaxError{"unsupported version '" + s + "'"};
        // The version token is word 0 and gets no lineOfWord entry, so translator errors at word 0
        // carry no line.
        tokens.push_back(kind | ver);
        haveVersion = true;
    }

    // Writes a destination token and returns it: bit 31 set, the register number in the low bits,
    // the type via TypeBits, the write mask in bits 16 to 19 and the result modifiers from bit 20.
    uint32_t Dst(std::string_view text, uint8_t resultMod, std::vector<uint32_t>& out) {
        std::string_view rest;
        const Reg r = ParseRegister(text, stage, rest);
        const uint8_t mask = ParseMask(rest);
        uint32_t t = 0x80000000u | TypeBits(r.type) | r.number | (static_cast<uint32_t>(mask) << 16) |
                     (static_cast<uint32_t>(resultMod) << 20);
        // Bit 13 flags relative addressing, and relToken follows right after, so a relative
        // register takes two words.
        if (r.relative) t |= 0x2000;
        out.push_back(t);
        if (r.relative) out.push_back(r.relToken);
        return t;
    }

    // Builds a source token laid out like Dst's, but with the swizzle in bits 16 to 23 and the
    // source modifier from bit 24. Only one prefix is read, '-' or '!', and spaces may follow it.
    void Src(std::string_view text, std::vector<uint32_t>& out) {
        uint32_t mod = 0;
        text = Trim(text);
        if (!text.empty() && text.front() == '-') {
            mod = kSrcNegate;
            text = Trim(text.substr(1));
        } else if (!text.empty() && text.front() == '!') {
            mod = kSrcNot;
            text = Trim(text.substr(1));
        }
        std::string_view rest;
        const Reg r = ParseRegister(text, stage, rest);
        const std::string lowRest = Lower(rest);
        size_t us = lowRest.find('_');
        // An underscore anywhere in the suffix counts as a modifier attempt. Only "_abs" right
        // after the register, followed by nothing or a swizzle, passes, and only in shader model
        // 3: -r0_abs.x gives kSrcAbsNegate with swizzle xxxx.
        if (us != std::string::npos) {
            // r0_abs and r0_abs.x: the only suffix modifier of shader model 3.
            const bool abs = us == 0 && lowRest.compare(0, 4, "_abs") == 0 && (lowRest.size() == 4 || lowRest[4] == '.');
            if (!abs || major_ < 3) throw SyntaxError{"source modifier '" + lowRest.substr(us) + "' is not allowed here"};
            mod = mod == kSrcNegate ? kSrcAbsNegate : kSrcAbs;
            // Cuts "_abs" off the original-case text so ParseSwizzle sees only ".x" or nothing.
            rest = rest.substr(4);
        }
        const uint8_t swz = ParseSwizzle(rest);
        uint32_t t = 0x80000000u | TypeBits(r.type) | r.number | (static_cast<uint32_t>(swz) << 16) | (mod << 24);
        if (r.relative) t |= 0x2000;
        out.push_back(t);
        if (r.relative) out.push_back(r.relToken);
    }

    // The operand count shares the instruction token with bit 28, the predicate flag, so more than
    // 15 words would spill into it. The control value goes in from bit 16.
    void Emit(uint16_t opcode, uint8_t control, const std::vector<uint32_t>& operands) {
        if (operands.size() > 15) throw SyntaxError{"too many operand words"};
        // The def forms and Dcl also emit through here, so this catches a predicated declaration
        // of any kind.
        if (predicate_ && (opcode == kOpDcl || opcode == kOpDef || opcode == kOpDefI || opcode == kOpDefB))
            throw SyntaxError{"declarations cannot be predicated"};
        tokens.push_back(opcode | (static_cast<uint32_t>(control) << 16) | (static_cast<uint32_t>(operands.size()) << 24) |
                         (predicate_ ? 0x10000000u : 0u));
        tokens.insert(tokens.end(), operands.begin(), operands.end());
    }

    // Hands dcl* to Dcl, assembles the three def forms here, and sends every other mnemonic
    // through the opcode table after splitting off its `_` modifiers.
    void Instruction(const std::string& mnemonic, const std::vector<std::string_view>& ops) {
        std::vector<uint32_t> w;
        if (mnemonic.rfind("dcl", 0) == 0) return Dcl(mnemonic, ops);
        if (mnemonic == "def" || mnemonic == "defi" || mnemonic == "defb") {
            const bool b = mnemonic == "defb";
            // def and defi take a register and four values; defb takes a register and one.
            if (ops.size() != (b ? 2u : 5u)) throw SyntaxError{mnemonic + " takes a register and " + (b ? "one value" : "four values")};
            Dst(ops[0], 0, w);
            if (mnemonic == "def") {
                // Each value is parsed on its own: def values become float bits, defi values
                // integer bits.
                for (int k = 1; k <= 4; ++k) w.push_back(ParseFloatBits(ops[k]));
                return Emit(kOpDef, 0, w);
            }
            if (mnemonic == "defi") {
                for (int k = 1; k <= 4; ++k) w.push_back(ParseIntBits(ops[k]));
                return Emit(kOpDefI, 0, w);
            }
            const std::string v = Lower(ops[1]);
            if (v != "true" && v != "false") throw SyntaxError{"defb takes true or false"};
            // defb stores 1 or 0 as its single value word; true and false are matched without
            // regard to case.
            w.push_back(v == "true" ? 1 : 0);
            return Emit(kOpDefB, 0, w);
        }

        // "mov_sat_pp" splits into base "mov" and the modifiers "sat" and "pp". The texldp and
        // texldb forms set control to 1 or 2 before the suffixes are read.
        std::vector<std::string_view> parts = Split(mnemonic, '_');
        std::string base(parts[0]);
        uint8_t control = 0, resultMod = 0;
        if (base == "texldp") base = "texld", control = 1;
        else if (base == "texldb") base = "texld", control = 2;
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string_view m = parts[k];
            static const char* const kCmp[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};
            bool cmp = false;
            // A comparison suffix sets control to its index, 1 to 6, in kCmp. A second comparison
            // throws, and so does one on texldp or texldb, whose control is already set.
            for (uint8_t c = 1; c <= 6; ++c)
                if (m == kCmp[c]) {
                    if (control) throw SyntaxError{"two comparisons"};
                    control = c;
                    cmp = true;
                }
            if (cmp) continue;
            if (m == "sat") resultMod |= kResultSaturate;
            else if (m == "pp") resultMod |= kResultPartialPrecision;
            else if (m == "centroid") resultMod |= kResultCentroid;
            else throw SyntaxError{"unknown instruction modifier '_" + std::string(m) + "'"};
        }
        // texld uses control for its p and b forms, so only other instructions count as comparing.
        const bool compares = control != 0 && base != "texld";
        const OpcodeInfo* info = nullptr;
        // if and break map to different opcodes with and without a comparison; all other names are
        // looked up with FindOpcodeByName.
        if (base == "if") info = FindOpcode(compares ? kOpIfc : kOpIf);
        else if (base == "break") info = FindOpcode(compares ? kOpBreakc : kOpBreak);
        else info = FindOpcodeByName(base);
        if (info == nullptr) throw SyntaxError{"unknown instruction '" + mnemonic + "'"};
        // Only ifc, breakc and setp take a comparison, and setp must have one.
        if (compares && info->opcode != kOpIfc && info->opcode != kOpBreakc && info->opcode != kOpSetp)
            throw SyntaxError{"'" + base + "' takes no comparison"};
        if (!compares && info->opcode == kOpSetp) throw SyntaxError{"setp needs a comparison"};
        if (resultMod && !info->hasDst) throw SyntaxError{"'" + base + "' has no destination to modify"};
        // The operand count must fall within the table's source range, plus one for the
        // destination when the opcode has one.
        const size_t want = (info->hasDst ? 1u : 0u);
        if (ops.size() < want + info->minSrc || ops.size() > want + info->maxSrc)
            throw SyntaxError{"'" + base + "' takes " + std::to_string(want + info->minSrc) + " operands, found " +
                              std::to_string(ops.size())};
        size_t k = 0;
        if (info->hasDst) Dst(ops[k++], resultMod, w);
        // The predicate word goes between the destination and the sources, so an instruction
        // without a destination cannot carry one.
        if (predicate_) {
            if (!info->hasDst) throw SyntaxError{"'" + base + "' cannot be predicated"};
            w.push_back(predicate_);
        }
        for (; k < ops.size(); ++k) Src(ops[k], w);
        Emit(info->opcode, control, w);
    }

    // In a dcl, the pp and centroid suffixes become result modifiers on the register. At most one
    // other suffix names the kind, either a sampler type or a usage name with an optional trailing
    // index.
    void Dcl(const std::string& mnemonic, const std::vector<std::string_view>& ops) {
        if (ops.size() != 1) throw SyntaxError{"dcl takes one register"};
        std::vector<std::string_view> parts = Split(mnemonic, '_');
        if (parts[0] != "dcl") throw SyntaxError{"unknown instruction '" + mnemonic + "'"};
        // With no kind suffix, as in a plain "dcl v0", the declaration token keeps only bit 31.
        uint32_t decl = 0x80000000u;
        uint8_t resultMod = 0;
        bool haveKind = false;
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string_view p = parts[k];
            if (p == "pp") { resultMod |= kResultPartialPrecision; continue; }
            if (p == "centroid") { resultMod |= kResultCentroid; continue; }
            if (haveKind) throw SyntaxError{"two declaration kinds in '" + mnemonic + "'"};
            haveKind = true;
            // Sampler types are shifted into the token from bit 27.
            if (p == "2d") { decl |= uint32_t{kSampler2D} << 27; continue; }
            if (p == "cube") { decl |= uint32_t{kSamplerCube} << 27; continue; }
            if (p == "volume") { decl |= uint32_t{kSamplerVolume} << 27; continue; }
            // Splits trailing digits off as the usage index, which must be 0 to 15: "texcoord3"
            // gives usage name "texcoord" and index 3.
            size_t digits = p.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(p[digits - 1]))) --digits;
            unsigned index = 0;
            if (digits < p.size() && (!ParseUInt(p.substr(digits), index) || index > 15))
                throw SyntaxError{"usage index out of range"};
            int usage = -1;
            // UsageName returns null past the last usage, which ends the scan. The matching usage
            // number goes in the low bits and the index from bit 16.
            for (uint8_t u = 0; UsageName(u); ++u)
                if (p.substr(0, digits) == UsageName(u)) usage = u;
            if (usage < 0) throw SyntaxError{"unknown usage '" + std::string(p) + "'"};
            decl |= static_cast<uint32_t>(usage) | (index << 16);
        }
        std::vector<uint32_t> w{decl};
        // The declaration token comes before the register's destination token, which carries pp
        // and centroid as result modifiers.
        Dst(ops[0], resultMod, w);
        Emit(kOpDcl, 0, w);
    }
};

}  // namespace

// Assembles the text into a token stream ending in kEndToken. On failure it returns ok false with
// `line` and an `error` that starts with "line N: " when a line is known. With validate set,
// TranslateShader also checks the stream, so semantic errors are reported too.
AssembledShader AssembleShader(std::string_view text, bool validate) {
    AssembledShader out;
    Assembler a;
    int line = 0;
    size_t pos = 0;
    try {
        // Using <= lets a last line without a newline be read; an empty text yields one empty
        // line, which is skipped.
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string_view::npos) nl = text.size();
            std::string_view s = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++line;
            // Both ';' and '//' start a comment that runs to the end of the line.
            const size_t semi = s.find(';');
            if (semi != std::string_view::npos) s = s.substr(0, semi);
            const size_t slash = s.find("//");
            if (slash != std::string_view::npos) s = s.substr(0, slash);
            s = Trim(s);
            if (s.empty()) continue;
            // A line that starts with '#' after trimming is rejected.
            if (s.front() == '#') throw SyntaxError{"preprocessor lines are not supported"};
            a.Statement(s, line);
        }
        // A text made only of comments and blank lines reaches here; line is set to 0 so the
        // message gets no line prefix.
        if (!a.haveVersion) {
            line = 0;
            throw SyntaxError{"no version statement"};
        }
    } catch (const SyntaxError& e) {
        out.line = line;
        out.error = (line ? "line " + std::to_string(line) + ": " : std::string()) + e.what;
        return out;
    }
    // kEndToken is appended only after a successful parse, and TranslateShader counts it as part
    // of the stream.
    a.tokens.push_back(kEndToken);
    if (validate) {
        const TranslatedShader t = TranslateShader(a.tokens.data(), a.tokens.size());
        if (!t.ok) {
            // Translator errors start with "word N"; report the line of that instruction.
            out.line = 0;
            unsigned word = 0;
            if (t.error.rfind("word ", 0) == 0) {
                word = static_cast<unsigned>(std::strtoul(t.error.c_str() + 5, nullptr, 10));
                for (auto& [w, l] : a.lineOfWord)
                    if (w <= word) out.line = l;
            }
            // When there is no word index, or it is word 0 (the version), out.line stays 0 and the
            // message gets no line prefix.
            out.error = (out.line ? "line " + std::to_string(out.line) + ": " : std::string()) + t.error;
            return out;
        }
    }
    // On success, `tokens` holds the version token, the instructions and the end token, and
    // `error` stays empty.
    out.ok = true;
    out.tokens = std::move(a.tokens);
    return out;
}

}  // namespace wendry::shader
