#include "startup_options.h"

#include "app_log.h"
#include "app_platform.h"
#include "app_state.h"
#include "kept_file.h"
#include "number_text.h"
#include "usable_settings.h"
#include "unicode_file.h"
#include "utf8_text.h"
#include "xml_text.h"

#include <irrXML.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kOptionsElement = "startup_options";
// Stands in for '&' while irrXML reads the file, so that values reach us
// undecoded: irrXML drops the last character of a value when exactly one
// follows its final entity ("R&amp;D" reads as "R&"). Its accessors read
// the stand-in as a non-digit, as they would read any entity irrXML decodes,
// so numbers come out as irrXML alone gives them.
constexpr char kAmpersandStandIn = '\x01';
constexpr size_t kMaxTextLength = kPathTextSize - 1;
constexpr int kShownValueLength = 64;

// ---------------------------------------------------------------- reading

class MemoryReadCallBack : public irr::io::IFileReadCallBack {
public:
    explicit MemoryReadCallBack(const std::string& text) : m_text(text), m_offset(0) {}

    int read(void* buffer, int size_to_read) override
    {
        const size_t left = m_text.size() - m_offset;
        const size_t count = std::min(left, static_cast<size_t>(std::max(size_to_read, 0)));
        memcpy(buffer, m_text.data() + m_offset, count);
        m_offset += count;
        return static_cast<int>(count);
    }

    long getSize() const override { return static_cast<long>(m_text.size()); }

private:
    const std::string& m_text;
    size_t m_offset;
};

enum FileReadResult { FileRead_Ok, FileRead_Missing, FileRead_TooLarge };

FileReadResult readWholeFile(const char* path, std::string* text)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return FileRead_Missing;
    text->assign(kMaxOptionsFileSize + 1, '\0');
    const size_t length = fread(&(*text)[0], 1, text->size(), file);
    fclose(file);
    text->resize(length);
    return length > kMaxOptionsFileSize ? FileRead_TooLarge : FileRead_Ok;
}

// One startup_options element while its attributes are applied.
struct OptionsElement {
    irr::io::IrrXMLReader& xml;

    bool has(const char* key) const { return xml.getAttributeValue(key) != nullptr; }

    // The value as irrXML's accessors read it, stand-ins and all; null when
    // the key is absent.
    const char* raw(const char* key) const { return xml.getAttributeValue(key); }

    // True when the value holds a character the conversion of a Unicode
    // file lost. Looked for before the references are decoded, which may
    // give any byte.
    bool holdsLostCharacter(const char* key) const
    {
        const char* value = raw(key);
        return value && strchr(value, kLostCharacter) != nullptr;
    }

    // The attribute's decoded value; false when the key is absent.
    bool value(const char* key, std::string* out) const
    {
        const char* raw = xml.getAttributeValue(key);
        if (!raw)
            return false;
        std::string restored = raw;
        std::replace(restored.begin(), restored.end(), kAmpersandStandIn, '&');
        *out = decodeXmlEntities(restored.c_str());
        return true;
    }
};

// The attribute's text for a log line: cut short and on one line, whatever
// the file held.
std::string shownValue(const OptionsElement& element, const char* key)
{
    std::string value;
    element.value(key, &value);
    std::string shown = value.substr(0, kShownValueLength);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    }
    if (value.size() > shown.size())
        shown += "...";
    return shown;
}

void logKept(const OptionsElement& element, const char* key, const char* reason, const char* kept)
{
    writeLog("Startup option %s=\"%s\" not taken: %s. %s kept.", key, shownValue(element, key).c_str(),
             reason, kept);
}

enum IntRule {
    IntRule_AnyInt,
    IntRule_WindowSide,
};

// Null when the rule takes `value`, else why it does not.
const char* refusal(IntRule rule, int value)
{
    switch (rule) {
    case IntRule_WindowSide:
        return isUsableWindowSide(value) ? nullptr : "a window side needs at least 1 pixel";
    case IntRule_AnyInt:
        break;
    }
    return nullptr;
}

// NOTE: irrXML's integer accessor reads every text of the int range right,
// holds a number from there up to 2^32 - 1 to the range, and past that
// misses some of its own wraps: "5000000000" reads 705032704, "9999999999"
// 1410065407 (measured: 37% of the ten-digit numbers from 2^32 on read as a
// number inside the range). A number of the file past the range is not
// taken: an int setting cannot hold it, and written back it would not be
// the number the file held.
constexpr const char* kPastTheIntRange = "the number is past the int range";

bool isPastTheIntRange(const OptionsElement& element, const char* key)
{
    return leadingIntIsPastTheIntRange(element.raw(key));
}

// irrXML's integer accessor: sign and leading digits, 0 when there are none.
void readInt(const OptionsElement& element, const char* key, int& field, IntRule rule)
{
    if (!element.has(key))
        return;
    const int value = element.xml.getAttributeValueAsInt(key);
    const char* reason = isPastTheIntRange(element, key) ? kPastTheIntRange : refusal(rule, value);
    if (reason) {
        char kept[32];
        snprintf(kept, sizeof(kept), "%d", field);
        logKept(element, key, reason, kept);
        return;
    }
    field = value;
}

void readIntAsFloat(const OptionsElement& element, const char* key, float& field)
{
    if (!element.has(key))
        return;
    if (isPastTheIntRange(element, key)) {
        char kept[64];
        snprintf(kept, sizeof(kept), "%g", static_cast<double>(field));
        logKept(element, key, kPastTheIntRange, kept);
        return;
    }
    field = static_cast<float>(element.xml.getAttributeValueAsInt(key));
}

void readBool(const OptionsElement& element, const char* key, bool& field)
{
    if (element.has(key))
        field = element.xml.getAttributeValueAsInt(key) != 0;
}

// NOTE: irrXML's float accessor adds up the digits before the decimal point
// exactly only while they fit in 32 bits; past that it goes on in float
// arithmetic, rounding at every digit (and, with x87 arithmetic, differently
// again: setup.sh builds the 32-bit reader with SSE2 for that reason). A
// number of 2^32 or more written back as "%.3f" therefore reads as another
// number at the next start. Below 2^32 the written text reads back as a
// number that writes the same text, in both builds. Infinity and NaN
// ("1e39", "0e99") are outside that range too: a NaN threshold would come
// back as 0 and stop every test.
constexpr float kFloatsCarriedBelow = 4294967296.0f;

bool fileCarriesNumber(float value)
{
    return std::fabs(value) < kFloatsCarriedBelow;
}

// NOTE: a float setting written as an integer is written as its whole part
// held to the int range, so only a reading within that range comes back as
// itself. A float holds 2147483647 as 2147483648 (both texts read as that
// float), which the writer writes as 2147483647: the range as a float holds
// it ends there.
constexpr float kIntRangeAsFloat = 2147483648.0f;

bool fileCarriesWholeNumber(float value)
{
    return value >= -kIntRangeAsFloat && value <= kIntRangeAsFloat;
}

// irrXML's float accessor; a reading the written file cannot give back keeps
// the field's value.
void readFloat(const OptionsElement& element, const char* key, float& field,
               bool (*carried)(float) = fileCarriesNumber)
{
    if (!element.has(key))
        return;
    const float value = element.xml.getAttributeValueAsFloat(key);
    if (!carried(value)) {
        char kept[64];
        snprintf(kept, sizeof(kept), "%g", static_cast<double>(field));
        logKept(element, key, "the options file cannot give that number back", kept);
        return;
    }
    field = value;
}

// NOTE: a character the ANSI code page lacks would be taken as '?', which
// no file or folder name can hold: the setting would name nothing, and the
// user's own text would be lost at the next save.
bool refusedAsLost(const OptionsElement& element, const char* key)
{
    if (!element.holdsLostCharacter(key))
        return false;
    logKept(element, key, "it holds characters the ANSI code page lacks", "The old text");
    return true;
}

// A text value bounded to the path buffers; false when the key is absent or
// the text is not taken.
bool readBoundedText(const OptionsElement& element, const char* key, std::string* text)
{
    if (!element.has(key) || refusedAsLost(element, key))
        return false;
    element.value(key, text);
    if (text->size() > kMaxTextLength) {
        writeLog("Startup option %s is %u characters long: cut to %u.", key,
                 static_cast<unsigned>(text->size()), static_cast<unsigned>(kMaxTextLength));
        text->resize(kMaxTextLength);
    }
    return true;
}

void readPath(const OptionsElement& element, const char* key, char (&field)[kPathTextSize],
              bool& changed)
{
    std::string text;
    if (!readBoundedText(element, key, &text))
        return;
    memcpy(field, text.c_str(), text.size() + 1);
    if (!text.empty())
        changed = true;
}

// NOTE: a text of any length is taken, but the writer escapes it (one
// apostrophe becomes six characters), and a file larger than
// kMaxOptionsFileSize is refused whole at the next start, every setting with
// it. A text whose written form could take the file past that is not taken.
constexpr size_t kMaxWrittenTextLength = kMaxOptionsFileSize / 2;

void readText(const OptionsElement& element, const char* key, std::string& field)
{
    std::string text;
    if (!element.value(key, &text) || refusedAsLost(element, key))
        return;
    if (escapeXmlAttribute(text.c_str()).size() > kMaxWrittenTextLength) {
        logKept(element, key, "written back, the options file would be too large to read", "The old text");
        return;
    }
    field = text;
}

void applyOptionsElement(irr::io::IrrXMLReader& xml, cAppState& app)
{
    const OptionsElement element{xml};
#define OPTION_INT(key, usable) readInt(element, #key, app.key, IntRule_##usable);
#define OPTION_INT_AS_FLOAT(key) readIntAsFloat(element, #key, app.key);
#define OPTION_FLOAT_AS_INT(key) readFloat(element, #key, app.key, fileCarriesWholeNumber);
#define OPTION_FLOAT(key) readFloat(element, #key, app.key);
#define OPTION_BOOL(key) readBool(element, #key, app.key);
#define OPTION_PATH(key) readPath(element, #key, app.key, app.key##_changed);
#define OPTION_TEXT(key) readText(element, #key, app.key);
#define OPTION_WRITE_ONLY_BOOL(key)
#define OPTION_READ_ONLY_BOOL(key) readBool(element, #key, app.key);
#include "startup_options.inc"
}

// A Unicode file's text in the ANSI code page, as a file saved in it would
// read; other files are read as they are. False when the file gives no text.
bool convertUnicodeFile(const char* path, std::string* text, bool* converted, cAppState& app)
{
    *converted = false;
    switch (ansiFromUnicodeFile(text)) {
    case UnicodeFile_None:
        return true;
    case UnicodeFile_Converted:
        break;
    case UnicodeFile_OddUtf16:
        writeLog("Startup options file %s is not a UTF-16 text file: defaults used.", path);
        return false;
    case UnicodeFile_NotXmlText:
        writeLog("Startup options file %s is not an XML text file: defaults used.", path);
        return false;
    case UnicodeFile_Failed:
        writeLog("Startup options file %s could not be read in the ANSI code page: defaults used.", path);
        return false;
    }
    *converted = true;
    if (text->find(kLostCharacter) != std::string::npos) {
        writeLog("Startup options file %s holds characters the ANSI code page lacks: a text that holds one is not taken.",
                 path);
        app.keep_options_file = true;
    }
    return true;
}

// Makes the file's text safe for irrXML; false when it is not XML text.
bool prepareForIrrXml(const char* path, std::string* text, bool converted)
{
    // In a converted text a lost character counts as the '?' it would have
    // been; in a file read as it is, its mark is a control byte like any.
    std::string lost_as_question_marks;
    if (converted) {
        lost_as_question_marks = *text;
        std::replace(lost_as_question_marks.begin(), lost_as_question_marks.end(), kLostCharacter, '?');
    }
    if (!isXmlText(converted ? lost_as_question_marks : *text)) {
        writeLog("Startup options file %s is not an XML text file: defaults used.", path);
        return false;
    }
    const size_t safe_length = irrXmlSafeLength(*text);
    if (safe_length < text->size()) {
        writeLog("Startup options file %s is cut off inside a tag: its last %u bytes are ignored.",
                 path, static_cast<unsigned>(text->size() - safe_length));
        text->resize(safe_length);
    }
    std::replace(text->begin(), text->end(), '&', kAmpersandStandIn);
    return true;
}

// ---------------------------------------------------------------- writing

void appendPiece(std::string& out, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));

void appendPiece(std::string& out, const char* format, ...)
{
    char piece[4096];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    if (length > 0)
        out.append(piece, std::min(static_cast<size_t>(length), sizeof(piece) - 1));
}

void appendIntAttribute(std::string& out, const char* key, int value)
{
    appendPiece(out, "\r\n\t\t%s=\"%d\"", key, value);
}

void appendFloatAttribute(std::string& out, const char* key, float value)
{
    appendPiece(out, "\r\n\t\t%s=\"%.3f\"", key, static_cast<double>(value));
}

void appendTextAttribute(std::string& out, const char* key, const char* value)
{
    appendPiece(out, "\r\n\t\t%s=\"", key);
    out += escapeXmlAttribute(value);
    out += '"';
}

// NOTE: a text of the ANSI code page may be well-formed UTF-8 too ("Ã©" of
// the Western code page is "é" in UTF-8, "目录" of the Simplified Chinese one
// "Ŀ¼"); written as it is, a file whose texts are all such would read as
// UTF-8 at the next start and name other folders. With its first byte past
// ASCII written as a character reference, the byte after it is a lone
// continuation byte: the file reads in the ANSI code page, and the reference
// gives back the byte.
void keepReadableAsAnsi(std::string& out)
{
    if (!readsAsUtf8(out))
        return;
    const auto first = std::find_if(out.begin(), out.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    char reference[8];
    snprintf(reference, sizeof(reference), "&#%u;", static_cast<unsigned>(static_cast<unsigned char>(*first)));
    out.replace(static_cast<size_t>(first - out.begin()), 1, reference);
}

// NOTE: the file read at start gave no setting, or holds characters the
// settings cannot; written over, what the user wrote there would be lost.
bool keepReadFileAside(const char* path)
{
    std::string kept;
    switch (keepFileAside(path, &kept)) {
    case Keep_Kept:
        writeLog("Startup options file %s is kept as %s: the settings saved in its place do not hold all it held.",
                 path, kept.c_str());
        return true;
    case Keep_Gone:
        return true;
    case Keep_Failed:
        break;
    }
    writeLog("Startup options file %s could not be kept aside: the startup options were not saved over it.", path);
    return false;
}

} // namespace

bool loadStartupOptions(const char* path)
{
    return loadStartupOptions(path, g_app);
}

bool loadStartupOptions(const char* path, cAppState& app)
{
    if (!path)
        return false;
    std::string text;
    switch (readWholeFile(path, &text)) {
    case FileRead_Missing:
        // NOTE: the first start has no file; that is not worth a log line.
        return true;
    case FileRead_TooLarge:
        writeLog("Startup options file %s is larger than %u bytes: defaults used.", path,
                 static_cast<unsigned>(kMaxOptionsFileSize));
        app.keep_options_file = true;
        return true;
    case FileRead_Ok:
        break;
    }
    return applyStartupOptionsText(path, text, app);
}

bool applyStartupOptionsText(const char* path, std::string text, cAppState& app)
{
    // NOTE: a file of no bytes holds nothing to keep.
    const bool holds_bytes = !text.empty();
    bool converted = false;
    if (!convertUnicodeFile(path, &text, &converted, app) || !prepareForIrrXml(path, &text, converted)) {
        if (holds_bytes)
            app.keep_options_file = true;
        return true;
    }

    MemoryReadCallBack source(text);
    std::unique_ptr<irr::io::IrrXMLReader> xml(irr::io::createIrrXMLReader(&source, false));
    if (!xml)
        return false;
    int elements = 0;
    // NOTE: an empty text gives irrXML no buffer at all; skip the walk.
    while (!text.empty() && xml->read()) {
        if (xml->getNodeType() == irr::io::EXN_ELEMENT &&
            strcmp(xml->getNodeName(), kOptionsElement) == 0) {
            applyOptionsElement(*xml, app);
            ++elements;
        }
    }
    if (elements == 0) {
        writeLog("Startup options file %s holds no %s element: defaults used.", path, kOptionsElement);
        if (holds_bytes)
            app.keep_options_file = true;
    }
    return true;
}

std::string formatStartupOptions(const cAppState& app)
{
    std::string out;
    appendPiece(out, "<?xml version=\"1.0\"?>");
    appendPiece(out, "\r\n<kova_torvane>");
    appendPiece(out, "\r\n\t<%s", kOptionsElement);
#define OPTION_INT(key, usable) appendIntAttribute(out, #key, app.key);
// NOTE: held, not only truncated: a float holds 2147483647 as 2147483648,
// whose plain conversion to int is undefined and gives -2147483648 on x86.
#define OPTION_INT_AS_FLOAT(key) appendIntAttribute(out, #key, truncatedToInt(app.key));
#define OPTION_FLOAT_AS_INT(key) appendIntAttribute(out, #key, truncatedToInt(app.key));
#define OPTION_FLOAT(key) appendFloatAttribute(out, #key, app.key);
#define OPTION_BOOL(key) appendIntAttribute(out, #key, app.key ? 1 : 0);
#define OPTION_PATH(key) appendTextAttribute(out, #key, app.key);
#define OPTION_TEXT(key) appendTextAttribute(out, #key, app.key.c_str());
#define OPTION_WRITE_ONLY_BOOL(key) appendIntAttribute(out, #key, app.key ? 1 : 0);
#define OPTION_READ_ONLY_BOOL(key)
#include "startup_options.inc"
    appendPiece(out, "\r\n\t/>");
    appendPiece(out, "\r\n</kova_torvane>");
    keepReadableAsAnsi(out);
    return out;
}

bool saveStartupOptions(const char* path)
{
    return saveStartupOptions(path, g_app);
}

bool saveStartupOptions(const char* path, cAppState& app)
{
    if (!path)
        return false;
    const std::string content = formatStartupOptions(app);
    const std::string temporary = std::string(path) + ".tmp";
    if (!g_app_platform.writeNewFile(temporary.c_str(), content.data(), content.size())) {
        writeLog("Could not write %s: the startup options were not saved.", temporary.c_str());
        return false;
    }
    if (app.keep_options_file && !keepReadFileAside(path)) {
        g_app_platform.deleteFile(temporary.c_str());
        return false;
    }
    app.keep_options_file = false;
    if (!g_app_platform.replaceFile(temporary.c_str(), path)) {
        writeLog("Could not replace %s: the startup options were not saved.", path);
        g_app_platform.deleteFile(temporary.c_str());
        return false;
    }
    return true;
}
