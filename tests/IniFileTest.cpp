// The settings-file reader and writer and the number forms it reads and writes: names without
// case, trimming, repeated names, every line end, in-place writes that keep every other byte,
// appended keys and sections, damaged and oversized files, and several writes put into the
// file in one replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/IniFile.h"
#include "platform/base/Number.h"
#include "tests/support/SystemTraits.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

class SeparatorScope {
public:
    explicit SeparatorScope(char separator) : saved_(Number::DecimalSeparator()) {
        Number::SetDecimalSeparator(separator);
    }
    ~SeparatorScope() { Number::SetDecimalSeparator(saved_); }

private:
    char saved_;
};

TEST(Number, Integers) {
    struct Case { const char* text; bool ok; int32_t value; };
    const Case cases[] = {
        {"5", true, 5}, {"-1", true, -1}, {"+7", true, 7}, {"007", true, 7}, {" 3 ", true, 3},
        {"$1F", true, 31}, {"$1f", true, 31}, {"0x2", true, 2}, {"0X1f", true, 31}, {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, {"$80000000", true, INT32_MIN},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0}, {"$100000000", false, 0},
        {"", false, 0}, {"-", false, 0}, {"$", false, 0}, {"0x", false, 0}, {"12abc", false, 0},
        {"1.5", false, 0}, {"false", false, 0}, {"1 2", false, 0}, {"$G", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 12345;
        EXPECT_EQ(Number::TryParseInt(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(Number::ParseIntDef(c.text, -77), c.ok ? c.value : -77);
    }
}

TEST(Number, FloatsInTheLocalesFormat) {
    struct Case { char separator; const char* text; bool ok; double value; };
    const Case cases[] = {
        {'.', "0.5", true, 0.5}, {'.', "1.7", true, 1.7}, {'.', "-2.5E-2", true, -0.025}, {'.', "1e3", true, 1000},
        {'.', ".5", true, 0.5}, {'.', "5.", true, 5}, {'.', "+3", true, 3}, {'.', " 0.25 ", true, 0.25},
        {'.', "0,5", false, 0}, {'.', "", false, 0}, {'.', ".", false, 0}, {'.', "1e", false, 0},
        {'.', "1e400", false, 0}, {'.', "inf", false, 0}, {'.', "nan", false, 0}, {'.', "0x10", false, 0},
        {'.', "1.2.3", false, 0}, {'.', "abc", false, 0},
        {',', "0,5", true, 0.5}, {',', "0.5", false, 0}, {',', "-1,25E1", true, -12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.separator) + " " + c.text);
        SeparatorScope scope(c.separator);
        double value = -1;
        EXPECT_EQ(Number::TryParseFloat(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(Number, FloatsWrittenWithFifteenDigits) {
    struct Case { char separator; double value; const char* text; };
    const Case cases[] = {
        {'.', static_cast<double>(0.8f), "0.800000011920929"}, {'.', 1.0, "1"}, {'.', 0.0, "0"},
        {'.', 0.5, "0.5"}, {'.', -0.25, "-0.25"}, {'.', static_cast<double>(1.7f), "1.70000004768372"},
        {'.', 1e20, "1E20"}, {'.', 1.5e-7, "1.5E-7"}, {'.', 1e15, "1E15"}, {'.', 123456789012345.0, "123456789012345"},
        {'.', 0.0001, "0.0001"}, {'.', 0.00001, "1E-5"},
        {',', static_cast<double>(0.8f), "0,800000011920929"}, {',', 1.0, "1"},
    };
    for (const Case& c : cases) {
        SeparatorScope scope(c.separator);
        EXPECT_EQ(Number::FormatFloat(c.value), c.text);
    }
    // What is written reads back to the same single value.
    SeparatorScope scope('.');
    for (float f : {0.8f, 0.1f, 0.7f, 1.0f, 0.3f, 1e-6f}) {
        double back = 0;
        ASSERT_TRUE(Number::TryParseFloat(Number::FormatFloat(f), back));
        EXPECT_EQ(static_cast<float>(back), f);
    }
}

TEST(IniFile, ReadsNamesWithoutCaseTrimmedAndFirstOfRepeats) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    WriteText(path,
              "orphan=1\r\n"
              "  [ Screen ]  \r\n"
              "  Resolution   =   2  \r\n"
              "resolution=3\r\n"
              "[music]\n"
              "name = \"track one.ogg\"\n"
              "quoted='x'\n"
              "nothing=\n"
              "noequals\n"
              "[broken\n"
              "after=broken header\n"
              "[SCREEN]\r"
              "resolution=9\r"
              "extra=on the second screen section");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("screen", "resolution", 0), 2);
    EXPECT_EQ(ini.ReadInteger("SCREEN", "RESOLUTION", 0), 2);
    EXPECT_EQ(ini.ReadString("Music", "NAME", "-"), "track one.ogg");
    EXPECT_EQ(ini.ReadString("music", "quoted", "-"), "x");
    EXPECT_EQ(ini.ReadString("music", "nothing", "-"), "");
    EXPECT_EQ(ini.ReadInteger("music", "nothing", 4), 4);
    EXPECT_EQ(ini.ReadString("music", "noequals", "-"), "-");
    // A '[' line without ']' is no section header: its keys belong to the section before.
    EXPECT_EQ(ini.ReadString("music", "after", "-"), "broken header");
    // Only the first section of a name counts, as with the Windows functions.
    EXPECT_EQ(ini.ReadString("screen", "extra", "-"), "-");
    EXPECT_EQ(ini.ReadString("", "orphan", "-"), "-");
    EXPECT_FALSE(ini.ValueExists("nosuch", "resolution"));
    EXPECT_TRUE(ini.ValueExists("screen", "resolution"));
}

// A config.ini saved by a Windows editor may begin with a UTF-8 byte-order mark: the first
// section must still be found, and a write gives the file back with its mark (and one without
// a mark stays without).
TEST(IniFile, AByteOrderMarkIsSkippedWhenReadingAndKeptWhenWriting) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string before;
        int resolution;  // read from the first section
        std::string after;
    } cases[] = {
        {"mark, CRLF", bom + "[screen]\r\nresolution=2\r\n", 2,
         bom + "[screen]\r\nresolution=2\r\n[sounds]\r\nvolume=0.5\r\n"},
        {"mark, LF, two sections", bom + "[screen]\nresolution=3\n[sounds]\nvolume=1\n", 3,
         bom + "[screen]\nresolution=3\n[sounds]\nvolume=0.5\n"},
        {"mark alone", bom, -1, bom + "[sounds]\nvolume=0.5\n"},
        {"no mark", "[screen]\nresolution=2\n", 2, "[screen]\nresolution=2\n[sounds]\nvolume=0.5\n"},
        {"a mark's first bytes only", "\xEF\xBB[screen]\nresolution=2\n", -1,
         "\xEF\xBB[screen]\nresolution=2\n[sounds]\nvolume=0.5\n"},
    };
    SeparatorScope scope('.');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("config.ini");
        WriteText(path, c.before);
        IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("screen", "resolution", -1), c.resolution);
        EXPECT_EQ(ini.Text(), c.before);
        ini.WriteFloat("sounds", "volume", 0.5);
        EXPECT_EQ(ReadText(path), c.after);
        EXPECT_EQ(IniFile(path).ReadFloat("sounds", "volume", -1), 0.5);
        EXPECT_EQ(IniFile(path).ReadInteger("screen", "resolution", -1), c.resolution);
    }
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedOnlyByAWrite) {
    TempDir dir;
    const std::string path = dir.File("none.ini");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("a", "b", 7), 7);
    EXPECT_FALSE(std::filesystem::exists(path));
    ini.WriteInteger("a", "b", -3);
    EXPECT_EQ(ReadText(path), "[a]\nb=-3\n");
}

TEST(IniFile, WritesInPlaceKeepingEveryOtherByte) {
    struct Case { const char* name; std::string before; std::string after; };
    const Case cases[] = {
        {"replace in place, CRLF kept, key spelling kept",
         "; my settings\r\n[Sounds]\r\n  Volume = 0.3 ; old\r\nenable=1\r\n\r\n[x]\r\n",
         "; my settings\r\n[Sounds]\r\nVolume=0.5\r\nenable=1\r\n\r\n[x]\r\n"},
        {"missing key after the section's last non-blank line",
         "[sounds]\nenable=1\n\n\n[music]\nname=a.ogg\n",
         "[sounds]\nenable=1\nvolume=0.5\n\n\n[music]\nname=a.ogg\n"},
        {"missing key in an empty section, last line without line end",
         "[other]\nk=v\n[sounds]",
         "[other]\nk=v\n[sounds]\nvolume=0.5\n"},
        {"missing section at the end, in the file's line ends",
         "[screen]\r\nresolution=1",
         "[screen]\r\nresolution=1\r\n[sounds]\r\nvolume=0.5\r\n"},
        {"repeated sections: the first one is written",
         "[sounds]\nenable=0\n[sounds]\nvolume=0.9\n",
         "[sounds]\nenable=0\nvolume=0.5\n[sounds]\nvolume=0.9\n"},
        {"repeated keys: the first one is written",
         "[sounds]\nvolume=1\nvolume=2\n",
         "[sounds]\nvolume=0.5\nvolume=2\n"},
        {"empty file", "", "[sounds]\nvolume=0.5\n"},
    };
    SeparatorScope scope('.');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("w.ini");
        WriteText(path, c.before);
        IniFile ini(path);
        ini.WriteFloat("sounds", "volume", 0.5);
        EXPECT_EQ(ReadText(path), c.after);
        EXPECT_EQ(ini.Text(), c.after);
        EXPECT_EQ(IniFile(path).ReadFloat("SOUNDS", "volume", -1), 0.5);
        // Written through a temporary file renamed over the old one: nothing is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(IniFile, DamagedFilesReadDefaultsAndKeepTheirLines) {
    // One line as long as a settings file may be (a longer file is refused unread).
    std::string longLine(IniFile::MaxFileSize - 64, 'x');
    longLine[5000] = '=';
    std::string binary = "[sounds]\n";
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    binary += "\nenable=\x01\x02\n";
    const std::string nul("\0\0[music]\0=\0\n", 12);
    for (const std::string& garbage : {longLine, binary, nul, std::string("[sounds\n=\n==\n[]\n[[x]]\n")}) {
        TempDir dir;
        const std::string path = dir.File("g.ini");
        WriteText(path, garbage);
        IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("sounds", "enable", 42), 42);
        EXPECT_EQ(ini.ReadFloat("music", "volume", 0.25), 0.25);
        ini.WriteBool("music", "enable", true);
        const std::string text = ReadText(path);
        ASSERT_GE(text.size(), garbage.size());
        // The damaged text stays as it was (one line end may be added after its last line).
        EXPECT_EQ(text.substr(0, garbage.size()), garbage);
        EXPECT_TRUE(IniFile(path).ReadBool("music", "enable", false));
    }
}

TEST(IniFile, AValueCannotBreakItsLine) {
    TempDir dir;
    const std::string path = dir.File("v.ini");
    IniFile ini(path);
    ini.WriteString("music", "name", "a\nb\r[c]");
    EXPECT_EQ(ReadText(path), "[music]\nname=a b [c]\n");
}

TEST(IniFile, WriteFailureNamesTheFile) {
    TempDir dir;
    // A directory in place of the file: the rename over it fails, also for root.
    const std::string path = dir.File("blocked.ini");
    std::filesystem::create_directories(path + "/inside");
    IniFile ini(path);
    try {
        ini.WriteInteger("a", "b", 2);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}


// The settings file may be a link into a dotfiles folder, or kept private: a write updates the
// file the link points to and keeps the mode. A file the user may not write is not replaced.
TEST(IniFile, WritesThroughLinksKeepsTheModeAndLeavesReadOnlyFilesAlone) {
    if (!test::HasPosixLinksAndModes()) GTEST_SKIP() << "symbolic links and file modes are POSIX features";
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        fs::perms mode;
        int links;  // a chain of this many links leads to the file (the first relative, the rest absolute)
        bool saved;
    } cases[] = {
        {"plain, private", fs::perms(0640), 0, true},
        {"through a link", fs::perms(0644), 1, true},
        {"through two links", fs::perms(0600), 2, true},
        {"read-only", fs::perms(0444), 0, false},
        {"read-only behind a link", fs::perms(0444), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir.File("real"));
        const std::string file = dir.File("real/settings.ini");
        WriteText(file, "[sounds]\nvolume=0.5\n");
        fs::permissions(file, c.mode);
        std::string path = file;
        for (int i = 0; i < c.links; ++i) {
            const std::string link = dir.File("link" + std::to_string(i) + ".ini");
            if (i == 0)
                fs::create_symlink("real/settings.ini", link);
            else
                fs::create_symlink(path, link);
            path = link;
        }
        IniFile ini(path);
        if (c.saved) {
            ini.WriteInteger("sounds", "enable", 1);
        } else {
            try {
                ini.WriteInteger("sounds", "enable", 1);
                ADD_FAILURE() << "a read-only file was replaced";
            } catch (const FileError& error) {
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
            }
        }
        EXPECT_EQ(ReadText(file), c.saved ? "[sounds]\nvolume=0.5\nenable=1\n" : "[sounds]\nvolume=0.5\n");
        EXPECT_EQ(fs::status(file).permissions(), c.mode);
        EXPECT_TRUE(c.links == 0 || fs::is_symlink(path));
        EXPECT_FALSE(fs::exists(file + ".tmp"));
        fs::permissions(file, fs::perms(0644));  // so that the directory can be removed
    }
}

TEST(IniFile, ALoopOfLinksIsAnErrorNamingTheFile) {
    if (!test::HasPosixLinksAndModes()) GTEST_SKIP() << "symbolic links and file modes are POSIX features";
    TempDir dir;
    const std::string path = dir.File("a.ini");
    std::filesystem::create_symlink("b.ini", path);
    std::filesystem::create_symlink("a.ini", dir.File("b.ini"));
    IniFile ini(path);
    EXPECT_THROW(
        try { ini.WriteInteger("a", "b", 1); } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            throw;
        },
        FileError);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

// A settings file is a few hundred bytes; one of megabytes is not one, and reading it as lines
// cost gigabytes. Up to the limit it reads as always; beyond it the file is refused by name,
// unread and untouched.
TEST(IniFile, AFileLargerThanAnySettingsFileIsRefusedByName) {
    struct Case {
        const char* name;
        size_t blankLines;  // before a "[sounds]\nvolume=0.5\n" of 20 bytes
        bool read;
    } cases[] = {
        {"just at the limit", IniFile::MaxFileSize - 20, true},
        {"a byte beyond it", IniFile::MaxFileSize - 19, false},
        {"a megabyte of blank lines", 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("config.ini");
        const std::string text = std::string(c.blankLines, '\n') + "[sounds]\nvolume=0.5\n";
        WriteText(path, text);
        if (c.read) {
            EXPECT_EQ(IniFile(path).ReadFloat("sounds", "volume", -1), 0.5);
        } else {
            try {
                IniFile ini(path);
                ADD_FAILURE() << "read a file of " << text.size() << " bytes";
            } catch (const FileError& error) {
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
            }
        }
        EXPECT_EQ(ReadText(path), text);
    }
}

// With writes deferred, several values reach the file together, in one replace, or not at all:
// a program killed between two writes never leaves half of them in the file.
TEST(IniFile, DeferredWritesReachTheFileInOneReplace) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    WriteText(path, "[sounds]\nenable=1\n");
    int replaces = 0;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        replaces += step == AtomicWriteStep::Create;
        return 0;
    });
    IniFile ini(path);
    ini.DeferWrites();
    ini.WriteBool("sounds", "enable", false);
    ini.WriteInteger("screen", "fullscreen", 1);
    ini.WriteString("music", "name", "theme.ogg");
    EXPECT_EQ(replaces, 0);
    EXPECT_EQ(ReadText(path), "[sounds]\nenable=1\n");
    ini.UpdateFile();
    SetAtomicWriteFault({});
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(ReadText(path), "[sounds]\nenable=0\n[screen]\nfullscreen=1\n[music]\nname=theme.ogg\n");
}

}  // namespace
}  // namespace wendry
