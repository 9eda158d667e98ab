#include "startup_options.h"
#include "app_state.h"
#include "test_support.h"
#include "utf16_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace {

const char kDefaultOptionsFile[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<kova_torvane>\r\n"
    "\t<startup_options\r\n"
    "\t\twidth=\"512\"\r\n"
    "\t\theight=\"512\"\r\n"
    "\t\tfullscreen=\"0\"\r\n"
    "\t\tscanner_enabled=\"1\"\r\n"
    "\t\tscanner_polling_interval=\"1000\"\r\n"
    "\t\thardware_polling_interval=\"1000\"\r\n"
    "\t\tgpu_temp_protection=\"0\"\r\n"
    "\t\tgpu_temp_threshold=\"100\"\r\n"
    "\t\tmax_gpu_load=\"90.000\"\r\n"
    "\t\ttone_down_delay_ms=\"0\"\r\n"
    "\t\tenable_osi=\"0\"\r\n"
    "\t\tosi_color_red=\"1.000\"\r\n"
    "\t\tosi_color_green=\"1.000\"\r\n"
    "\t\tosi_color_blue=\"1.000\"\r\n"
    "\t\tcustom_bkg_img=\"\"\r\n"
    "\t\tcustom_fur_diffuse_map=\"\"\r\n"
    "\t\tpreserve_img_aspect_ratio=\"0\"\r\n"
    "\t\tenable_alarm=\"1\"\r\n"
    "\t\tenable_stress_test_max_duration=\"0\"\r\n"
    "\t\tstress_test_max_duration_value_sec=\"900\"\r\n"
    "\t\tenable_stress_test_max_artifacts=\"0\"\r\n"
    "\t\tstress_test_max_artifacts_value=\"1\"\r\n"
    "\t\tdlgbox_pos_x=\"20\"\r\n"
    "\t\tdlgbox_pos_y=\"200\"\r\n"
    "\t\tthreaded_artifact_scanning=\"0\"\r\n"
    "\t\tquick_artifact_scanning=\"0\"\r\n"
    "\t\tgpu_load_limiter=\"0\"\r\n"
    "\t\theavy_power_draw=\"0\"\r\n"
    "\t\tdisplay_true_clock_speeds=\"1\"\r\n"
    "\t\tfxaa=\"1\"\r\n"
    "\t\tfur_test_dyn_bkg=\"0\"\r\n"
    "\t\tscreenshots_folder=\"./\"\r\n"
    "\t\tdisplay_score_in_msgbox=\"0\"\r\n"
    "\t/>\r\n"
    "</kova_torvane>";

std::string optionsFile(const std::string& attributes)
{
    return "<?xml version=\"1.0\"?>\r\n<kova_torvane>\r\n\t<startup_options " + attributes +
           " />\r\n</kova_torvane>";
}

std::unique_ptr<cAppState> freshApp()
{
    return std::unique_ptr<cAppState>(new cAppState);
}

class StartupOptionsTest : public ::testing::Test {
protected:
    std::unique_ptr<cAppState> load(const std::string& content)
    {
        writeFileBytes(m_path, content);
        std::unique_ptr<cAppState> app = freshApp();
        EXPECT_TRUE(loadStartupOptions(m_path.c_str(), *app));
        return app;
    }

    ScratchFolder m_folder;
    std::string m_path = m_folder.file("startup_options.xml");
};

TEST_F(StartupOptionsTest, DefaultsAreWrittenByteForByte)
{
    cAppState defaults;
    EXPECT_EQ(kDefaultOptionsFile, formatStartupOptions(defaults));
    ASSERT_TRUE(saveStartupOptions(m_path.c_str(), defaults));
    EXPECT_EQ(kDefaultOptionsFile, readFileBytes(m_path));
    EXPECT_FALSE(fileExists(m_path + ".tmp"));
}

TEST_F(StartupOptionsTest, EveryWrittenSettingReadsBack)
{
    std::unique_ptr<cAppState> app = freshApp();
    app->width = 1024;
    app->height = 768;
    app->fullscreen = true;
    app->scanner_enabled = false;
    app->scanner_polling_interval = 1500.7f;
    app->hardware_polling_interval = 250;
    app->gpu_temp_protection = true;
    app->gpu_temp_threshold = 85.9f;
    app->max_gpu_load = 72.125f;
    app->tone_down_delay_ms = 5;
    app->enable_osi = true;
    app->osi_color_red = 0.25f;
    app->osi_color_green = 0.5f;
    app->osi_color_blue = 0.75f;
    strcpy(app->custom_bkg_img, "C:\\Pics\\R&D <\"best\"> 'shot'.jpg");
    strcpy(app->custom_fur_diffuse_map, "D:\\fur&.png");
    app->preserve_img_aspect_ratio = true;
    app->enable_alarm = false;
    app->enable_stress_test_max_duration = true;
    app->stress_test_max_duration_value_sec = 3600;
    app->enable_stress_test_max_artifacts = true;
    app->stress_test_max_artifacts_value = 50;
    app->dlgbox_pos_x = -1;
    app->dlgbox_pos_y = 333;
    app->threaded_artifact_scanning = true;
    app->quick_artifact_scanning = true;
    app->gpu_load_limiter = true;
    app->heavy_power_draw = true;
    app->display_true_clock_speeds = false;
    app->fxaa = false;
    app->fur_test_dyn_bkg = true;
    app->screenshots_folder = "E:\\Shots & More";
    app->display_score_in_msgbox = true;
    ASSERT_TRUE(saveStartupOptions(m_path.c_str(), *app));

    std::unique_ptr<cAppState> back = freshApp();
    ASSERT_TRUE(loadStartupOptions(m_path.c_str(), *back));
    EXPECT_EQ(1500.0f, back->scanner_polling_interval);
    EXPECT_EQ(85.0f, back->gpu_temp_threshold);
    EXPECT_STREQ(app->custom_bkg_img, back->custom_bkg_img);
    EXPECT_STREQ(app->custom_fur_diffuse_map, back->custom_fur_diffuse_map);
    EXPECT_TRUE(back->custom_bkg_img_changed);
    EXPECT_EQ(app->screenshots_folder, back->screenshots_folder);
    // heavy_power_draw is written but never read back.
    EXPECT_FALSE(back->heavy_power_draw);
    back->heavy_power_draw = true;
    EXPECT_EQ(formatStartupOptions(*app), formatStartupOptions(*back));
}

// A text of the ANSI code page whose bytes happen to form UTF-8 is written
// so that the file still reads in the code page; a file that reads so as it
// is stays as it is.
TEST_F(StartupOptionsTest, ATextOfTheAnsiCodePageThatIsUtf8TooReadsBackAsWritten)
{
    const struct {
        const char* name;
        const char* folder;
        const char* written;
    } cases[] = {
        {"\"\xC3\xA9\" of the Western code page", "D:\\\xC3\xA9", "D:\\&#195;\xA9"},
        {"a folder of the Simplified Chinese code page", "D:\\\xC4\xBF\xC2\xBC", "D:\\&#196;\xBF\xC2\xBC"},
        {"the UTF-8 mark's bytes inside the file", "\xEF\xBB\xBF", "&#239;\xBB\xBF"},
        {"beside a byte no UTF-8 sequence starts", "D:\\\xC3\xA9\xE9", "D:\\\xC3\xA9\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cAppState> app = freshApp();
        app->screenshots_folder = c.folder;
        ASSERT_TRUE(saveStartupOptions(m_path.c_str(), *app));
        const std::string file = readFileBytes(m_path);
        const size_t at = file.find("screenshots_folder=");
        EXPECT_EQ(std::string("screenshots_folder=\"") + c.written + "\"", file.substr(at, file.find('\r', at) - at));
        LogCapture log;
        std::unique_ptr<cAppState> back = freshApp();
        ASSERT_TRUE(loadStartupOptions(m_path.c_str(), *back));
        EXPECT_EQ(c.folder, back->screenshots_folder);
        EXPECT_EQ("", log.text());
    }
}

TEST_F(StartupOptionsTest, ReadsDcFcButNeverWritesIt)
{
    std::unique_ptr<cAppState> app = load(optionsFile("dc_fc=\"1\""));
    EXPECT_TRUE(app->dc_fc);
    EXPECT_EQ(std::string::npos, formatStartupOptions(*app).find("dc_fc"));
}

// Flags are read as integers: only the leading digits decide.
TEST_F(StartupOptionsTest, FlagsReadTheWholePartOfTheirNumber)
{
    const struct {
        const char* value;
        bool set;
    } cases[] = {{"0.5", false}, {"-0.9", false}, {"0", false}, {"1", true}, {"1.5", true}, {"-2", true}};
    for (const auto& c : cases) {
        // The two flags start out different, so every case changes one of them.
        std::unique_ptr<cAppState> app = load(optionsFile(std::string("fullscreen=\"") + c.value +
                                                          "\" display_true_clock_speeds=\"" + c.value + "\""));
        EXPECT_EQ(c.set, app->fullscreen) << c.value;
        EXPECT_EQ(c.set, app->display_true_clock_speeds) << c.value;
    }
}

// Values typed into the file by hand, read as irrXML's integer and float
// accessors read them. The rows with a log line are the readings the program
// could not use or the file could not give back: the setting keeps the value
// it had, not the default. Whatever was taken is written back and reads the
// same at the next start.
TEST_F(StartupOptionsTest, HandEditedValuesReadAsTheAccessorsReadThem)
{
    const struct {
        const char* attribute;
        std::function<void(const cAppState&)> check;
        const char* log;   // null: taken without a line
    } cases[] = {
        {"fxaa=\"false\"", [](const cAppState& a) { EXPECT_FALSE(a.fxaa); }, nullptr},
        {"height=\"600px\"", [](const cAppState& a) { EXPECT_EQ(600, a.height); }, nullptr},
        {"scanner_enabled=\"\"", [](const cAppState& a) { EXPECT_FALSE(a.scanner_enabled); }, nullptr},
        {"gpu_temp_threshold=\"250\"", [](const cAppState& a) { EXPECT_EQ(250.0f, a.gpu_temp_threshold); }, nullptr},
        {"width=\"8\"", [](const cAppState& a) { EXPECT_EQ(8, a.width); }, nullptr},
        {"tone_down_delay_ms=\"20000\"", [](const cAppState& a) { EXPECT_EQ(20000, a.tone_down_delay_ms); }, nullptr},
        {"tone_down_delay_ms=\"-5\"", [](const cAppState& a) { EXPECT_EQ(-5, a.tone_down_delay_ms); }, nullptr},
        {"stress_test_max_duration_value_sec=\"9000000\"",
         [](const cAppState& a) { EXPECT_EQ(9000000, a.stress_test_max_duration_value_sec); }, nullptr},
        {"fullscreen=\"-1\"", [](const cAppState& a) { EXPECT_TRUE(a.fullscreen); }, nullptr},
        {"max_gpu_load=\"4000000000\"", [](const cAppState& a) { EXPECT_EQ(4e9f, a.max_gpu_load); }, nullptr},
        {"width=\"0\"", [](const cAppState& a) { EXPECT_EQ(800, a.width); },
         "Startup option width=\"0\" not taken: a window side needs at least 1 pixel. 800 kept."},
        {"height=\"-600\"", [](const cAppState& a) { EXPECT_EQ(700, a.height); }, "height=\"-600\" not taken"},
        {"hardware_polling_interval=\"0\"", [](const cAppState& a) { EXPECT_EQ(0, a.hardware_polling_interval); },
         nullptr},
        {"hardware_polling_interval=\"-1\"", [](const cAppState& a) { EXPECT_EQ(-1, a.hardware_polling_interval); },
         nullptr},
        // The two float settings written as integers: a float holds
        // 2147483647 as 2147483648, and the writer writes that back as
        // 2147483647; a reading beyond would come back as another number.
        {"gpu_temp_threshold=\"2147483647\"",
         [](const cAppState& a) { EXPECT_EQ(2147483648.0f, a.gpu_temp_threshold); }, nullptr},
        {"gpu_temp_threshold=\"2147483648\"",
         [](const cAppState& a) { EXPECT_EQ(2147483648.0f, a.gpu_temp_threshold); }, nullptr},
        {"gpu_temp_threshold=\"3000000000\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "Startup option gpu_temp_threshold=\"3000000000\" not taken: the options file cannot give that number "
         "back. 85 kept."},
        {"gpu_temp_threshold=\"4294967040\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "gpu_temp_threshold=\"4294967040\" not taken"},
        {"gpu_temp_threshold=\"-2147483648\"",
         [](const cAppState& a) { EXPECT_EQ(-2147483648.0f, a.gpu_temp_threshold); }, nullptr},
        {"gpu_temp_threshold=\"-3000000000\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "gpu_temp_threshold=\"-3000000000\" not taken"},
        {"gpu_temp_threshold=\"5000000000\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "gpu_temp_threshold=\"5000000000\" not taken"},
        // irrXML's integer accessor holds a number up to 2^32 - 1 to the int
        // range and wraps some beyond ("5000000000" reads 705032704): a
        // number past the range is not taken, for every int key.
        {"scanner_polling_interval=\"2147483647\"",
         [](const cAppState& a) { EXPECT_EQ(2147483648.0f, a.scanner_polling_interval); }, nullptr},
        {"scanner_polling_interval=\"-2147483648\"",
         [](const cAppState& a) { EXPECT_EQ(-2147483648.0f, a.scanner_polling_interval); }, nullptr},
        {"scanner_polling_interval=\"2147483648\"",
         [](const cAppState& a) { EXPECT_EQ(1000.0f, a.scanner_polling_interval); },
         "Startup option scanner_polling_interval=\"2147483648\" not taken: the number is past the int range. "
         "1000 kept."},
        {"scanner_polling_interval=\"3000000000\"",
         [](const cAppState& a) { EXPECT_EQ(1000.0f, a.scanner_polling_interval); },
         "scanner_polling_interval=\"3000000000\" not taken"},
        {"scanner_polling_interval=\"5000000000\"",
         [](const cAppState& a) { EXPECT_EQ(1000.0f, a.scanner_polling_interval); },
         "scanner_polling_interval=\"5000000000\" not taken"},
        {"scanner_polling_interval=\"-2147483649\"",
         [](const cAppState& a) { EXPECT_EQ(1000.0f, a.scanner_polling_interval); },
         "scanner_polling_interval=\"-2147483649\" not taken"},
        {"width=\"5000000000\"", [](const cAppState& a) { EXPECT_EQ(800, a.width); },
         "Startup option width=\"5000000000\" not taken: the number is past the int range. 800 kept."},
        {"width=\"3000000000\"", [](const cAppState& a) { EXPECT_EQ(800, a.width); }, "width=\"3000000000\" not taken"},
        {"hardware_polling_interval=\"9999999999\"",
         [](const cAppState& a) { EXPECT_EQ(250, a.hardware_polling_interval); },
         "hardware_polling_interval=\"9999999999\" not taken"},
        {"dlgbox_pos_x=\"-5000000000\"", [](const cAppState& a) { EXPECT_EQ(20, a.dlgbox_pos_x); },
         "dlgbox_pos_x=\"-5000000000\" not taken"},
        {"stress_test_max_artifacts_value=\"+0000000004294967296\"",
         [](const cAppState& a) { EXPECT_EQ(1, a.stress_test_max_artifacts_value); },
         "stress_test_max_artifacts_value=\"+0000000004294967296\" not taken"},
        // The ends of the range, and leading zeros, read right.
        {"dlgbox_pos_x=\"-2147483648\"", [](const cAppState& a) { EXPECT_EQ(INT_MIN, a.dlgbox_pos_x); }, nullptr},
        {"stress_test_max_duration_value_sec=\"2147483647\"",
         [](const cAppState& a) { EXPECT_EQ(INT_MAX, a.stress_test_max_duration_value_sec); }, nullptr},
        {"tone_down_delay_ms=\"00000000000000000042\"", [](const cAppState& a) { EXPECT_EQ(42, a.tone_down_delay_ms); },
         nullptr},
        // As the integer accessor reads it: the digits before the 'e'.
        {"width=\"3e9\"", [](const cAppState& a) { EXPECT_EQ(3, a.width); }, nullptr},
        {"gpu_temp_threshold=\"-1e9\"", [](const cAppState& a) { EXPECT_EQ(-1e9f, a.gpu_temp_threshold); },
         nullptr},
        {"max_gpu_load=\"-4294967040.999\"", [](const cAppState& a) { EXPECT_EQ(-4294967040.0f, a.max_gpu_load); },
         nullptr},
        {"osi_color_red=\"0.1234567\"", [](const cAppState& a) { EXPECT_FLOAT_EQ(0.1234567f, a.osi_color_red); },
         nullptr},
        // From 2^32 on, the float accessor's reading of the written text is
        // another number (and another one in each build).
        {"max_gpu_load=\"8785008888888888\"", [](const cAppState& a) { EXPECT_EQ(70.0f, a.max_gpu_load); },
         "Startup option max_gpu_load=\"8785008888888888\" not taken: the options file cannot give that number "
         "back. 70 kept."},
        {"osi_color_blue=\"5555555555555555555\"", [](const cAppState& a) { EXPECT_EQ(0.25f, a.osi_color_blue); },
         "osi_color_blue=\"5555555555555555555\" not taken"},
        {"osi_color_red=\"-7.25e17\"", [](const cAppState& a) { EXPECT_EQ(0.5f, a.osi_color_red); },
         "osi_color_red=\"-7.25e17\" not taken"},
        {"max_gpu_load=\"4294967296\"", [](const cAppState& a) { EXPECT_EQ(70.0f, a.max_gpu_load); },
         "max_gpu_load=\"4294967296\" not taken"},
        {"max_gpu_load=\"6000000000\"", [](const cAppState& a) { EXPECT_EQ(70.0f, a.max_gpu_load); },
         "max_gpu_load=\"6000000000\" not taken"},
        {"gpu_temp_threshold=\"1e11\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "gpu_temp_threshold=\"1e11\" not taken"},
        {"gpu_temp_threshold=\"-1e11\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "gpu_temp_threshold=\"-1e11\" not taken"},
        {"gpu_temp_threshold=\"0e99\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "Startup option gpu_temp_threshold=\"0e99\" not taken: the options file cannot give that number back. "
         "85 kept."},
        {"gpu_temp_threshold=\"1e39\"", [](const cAppState& a) { EXPECT_EQ(85.0f, a.gpu_temp_threshold); },
         "gpu_temp_threshold=\"1e39\" not taken"},
        {"osi_color_red=\"-1e39\"", [](const cAppState& a) { EXPECT_EQ(0.5f, a.osi_color_red); },
         "osi_color_red=\"-1e39\" not taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        writeFileBytes(m_path, optionsFile(c.attribute));
        std::unique_ptr<cAppState> app = freshApp();
        app->width = 800;
        app->height = 700;
        app->hardware_polling_interval = 250;
        app->gpu_temp_threshold = 85.0f;
        app->max_gpu_load = 70.0f;
        app->osi_color_red = 0.5f;
        app->osi_color_blue = 0.25f;
        {
            LogCapture log;
            ASSERT_TRUE(loadStartupOptions(m_path.c_str(), *app));
            c.check(*app);
            if (c.log) {
                EXPECT_TRUE(log.contains(c.log)) << log.text();
                EXPECT_EQ(1u, log.lines().size()) << log.text();
            } else {
                EXPECT_EQ("", log.text());
            }
        }
        ASSERT_TRUE(saveStartupOptions(m_path.c_str(), *app));
        std::unique_ptr<cAppState> back = freshApp();
        LogCapture log;
        ASSERT_TRUE(loadStartupOptions(m_path.c_str(), *back));
        EXPECT_EQ("", log.text());
        EXPECT_EQ(formatStartupOptions(*app), formatStartupOptions(*back));
        // The settings written as integers come back as their whole part.
        EXPECT_EQ(std::trunc(app->gpu_temp_threshold), back->gpu_temp_threshold);
        EXPECT_EQ(std::trunc(app->scanner_polling_interval), back->scanner_polling_interval);
    }
}

float floatFromBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t bitsOf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Floats below 2^32 in size, sampled where the written text is read back
// least exactly: the ends of every binade, the binades where the "%.3f"
// step is about one float step apart (4096 up to 32768), and the top floats
// just below 2^32, which the float accessor's integer sum only just holds.
std::vector<float> floatsBelowTheBound()
{
    std::vector<float> floats = {0.0f, -0.0f, 0.0005f, 0.0015f, 8191.9995f, 16383.9995f};
    std::mt19937 random(47);
    for (int exponent = -24; exponent < 32; ++exponent) {
        const uint32_t first = bitsOf(std::ldexp(1.0f, exponent));
        const uint32_t last = bitsOf(std::ldexp(1.0f, exponent + 1)) - 1;
        const uint32_t spread = exponent >= 12 && exponent < 15 ? 2048 : 64;
        for (uint32_t i = 0; i < 16; ++i) {
            floats.push_back(floatFromBits(first + i));
            floats.push_back(floatFromBits(last - i));
        }
        for (uint32_t i = 0; i < spread; ++i)
            floats.push_back(floatFromBits(first + random() % (last - first + 1)));
    }
    for (uint32_t i = 1; i <= 2048; ++i)
        floats.push_back(floatFromBits(bitsOf(4294967296.0f) - i));
    for (size_t i = 0; i < floats.size(); i += 2)
        floats[i] = -floats[i];
    return floats;
}

// Every float the reader takes, set in each float setting and written, reads
// back as a number that writes the same file again, in either build.
TEST_F(StartupOptionsTest, EveryFloatBelowTheBoundReadsBackAsItWasWritten)
{
    const std::vector<float> floats = floatsBelowTheBound();
    std::unique_ptr<cAppState> app = freshApp();
    float* const fields[] = {&app->max_gpu_load, &app->osi_color_red, &app->osi_color_green,
                             &app->osi_color_blue, &app->gpu_temp_threshold, &app->scanner_polling_interval};
    const size_t field_count = sizeof(fields) / sizeof(fields[0]);
    int mismatches = 0;
    for (size_t first = 0; first < floats.size() && mismatches < 5; first += field_count) {
        for (size_t k = 0; k < field_count; ++k)
            *fields[k] = floats[(first + k) % floats.size()];
        const std::string written = formatStartupOptions(*app);
        std::unique_ptr<cAppState> back = freshApp();
        LogCapture log;
        ASSERT_TRUE(applyStartupOptionsText("startup_options.xml", written, *back));
        EXPECT_EQ("", log.text());
        if (formatStartupOptions(*back) != written) {
            ++mismatches;
            ADD_FAILURE() << "read back differently from the float with bits 0x" << std::hex
                          << bitsOf(floats[first]) << " on:\n" << written;
        }
    }
}

TEST_F(StartupOptionsTest, AppliesEveryOptionsElementWhateverItsRootButMatchesItsNameExactly)
{
    std::unique_ptr<cAppState> app = load(
        "<settings><startup_options width=\"640\" height=\"400\"/>"
        "<Startup_Options width=\"800\"/>"
        "<group><startup_options height=\"480\" unknown=\"7\"/></group></settings>");
    EXPECT_EQ(640, app->width);
    EXPECT_EQ(480, app->height);
}

TEST_F(StartupOptionsTest, NullPathsFail)
{
    std::unique_ptr<cAppState> app = freshApp();
    EXPECT_FALSE(loadStartupOptions(nullptr, *app));
    EXPECT_FALSE(saveStartupOptions(nullptr, *app));
}

// ----------------------------------------------------------- hostile files

struct HostileCase {
    const char* name;
    std::string content;                             // written unless missing
    bool missing;
    std::function<void(const cAppState&)> check;     // the settings after reading
    const char* log_fragment;                        // expected in the log; null: no line
    bool kept = false;                               // kept aside, not written over, at the save
    int log_lines = -1;                              // lines the reading logs; -1: not counted
};

std::u16string widened(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// `text` as a file saved as UTF-16 with its byte-order mark.
std::string utf16File(const std::u16string& text, Utf16Mark order)
{
    const bool big_endian = order == Utf16Mark_BigEndian;
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

// Settings a user may write by hand, as a UTF-8 file holds them.
const std::string kHandWrittenSettings =
    "<?xml version=\"1.0\"?>\r\n<!-- mine -->\r\n<kova_torvane>\r\n\t<startup_options width=\"640\" "
    "height=\"480\" gpu_temp_threshold=\"90\" max_gpu_load=\"75.5\" fxaa=\"0\" "
    "screenshots_folder=\"D:\\shots &amp; more\"/>\r\n</kova_torvane>";

void expectTheHandWrittenSettings(const cAppState& app)
{
    std::unique_ptr<cAppState> expected = freshApp();
    ASSERT_TRUE(applyStartupOptionsText("startup_options.xml", kHandWrittenSettings, *expected));
    EXPECT_EQ(640, expected->width);
    EXPECT_EQ(formatStartupOptions(*expected), formatStartupOptions(app));
}

// `text` as a file saved as UTF-8 with its byte-order mark.
std::string utf8File(const std::string& text)
{
    return "\xEF\xBB\xBF" + text;
}

// A UTF-16 file of one setting whose text holds `characters`.
std::string utf16FolderFile(const std::u16string& characters)
{
    return utf16File(widened("<kova_torvane><startup_options screenshots_folder=\"D:\\") + characters +
                         widened("\"/></kova_torvane>"),
                     Utf16Mark_LittleEndian);
}

std::string garbage(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

void expectDefaults(const cAppState& app)
{
    EXPECT_EQ(formatStartupOptions(cAppState()), formatStartupOptions(app));
}

std::vector<HostileCase> hostileCases()
{
    const std::string long_text(5000, 'p');
    return {
        {"missing file", "", true, expectDefaults, nullptr},
        // Nothing to lose: not kept.
        {"empty file", "", false, expectDefaults, "holds no startup_options element"},
        {"huge width", optionsFile("width=\"99999999999\" height=\"600\""), false,
         [](const cAppState& a) { EXPECT_EQ(512, a.width); EXPECT_EQ(600, a.height); },
         "Startup option width=\"99999999999\" not taken: the number is past the int range. 512 kept."},
        // irrXML's integer accessor reads "5000000000" as 705032704 and
        // "3000000000" as 2147483647: one line for each number.
        {"numbers past the int range",
         optionsFile("scanner_polling_interval=\"5000000000\" gpu_temp_threshold=\"3000000000\" "
                     "width=\"5000000000\" height=\"3000000000\" hardware_polling_interval=\"5000000000\""),
         false,
         [](const cAppState& a) {
             EXPECT_EQ(1000.0f, a.scanner_polling_interval);
             EXPECT_EQ(100.0f, a.gpu_temp_threshold);
             EXPECT_EQ(512, a.width);
             EXPECT_EQ(512, a.height);
             EXPECT_EQ(1000, a.hardware_polling_interval);
         },
         "Startup option scanner_polling_interval=\"5000000000\" not taken: the number is past the int range. "
         "1000 kept.",
         false, 5},
        {"numbers past the int range written in float notation",
         optionsFile("scanner_polling_interval=\"3e9\" gpu_temp_threshold=\"3e9\" width=\"3e9\""), false,
         [](const cAppState& a) {
             EXPECT_EQ(3.0f, a.scanner_polling_interval);
             EXPECT_EQ(100.0f, a.gpu_temp_threshold);
             EXPECT_EQ(3, a.width);
         },
         "Startup option gpu_temp_threshold=\"3e9\" not taken: the options file cannot give that number back. "
         "100 kept.",
         false, 1},
        {"negative height", optionsFile("height=\"-5\""), false,
         [](const cAppState& a) { EXPECT_EQ(512, a.height); },
         "Startup option height=\"-5\" not taken: a window side needs at least 1 pixel. 512 kept."},
        {"polling every 0 ms", optionsFile("hardware_polling_interval=\"0\" scanner_polling_interval=\"0\""),
         false,
         [](const cAppState& a) {
             EXPECT_EQ(0, a.hardware_polling_interval);
             EXPECT_EQ(0.0f, a.scanner_polling_interval);
         },
         nullptr},
        {"a delay in float notation", optionsFile("tone_down_delay_ms=\"1e12\""), false,
         [](const cAppState& a) { EXPECT_EQ(1, a.tone_down_delay_ms); }, nullptr},
        {"not numbers", optionsFile("gpu_temp_threshold=\"nan\" osi_color_red=\"2.5\" fullscreen=\"yes\" "
                                    "dlgbox_pos_x=\"512px\" max_gpu_load=\"\""),
         false,
         [](const cAppState& a) {
             EXPECT_EQ(0.0f, a.gpu_temp_threshold);
             EXPECT_EQ(2.5f, a.osi_color_red);
             EXPECT_FALSE(a.fullscreen);
             EXPECT_EQ(512, a.dlgbox_pos_x);
             EXPECT_EQ(0.0f, a.max_gpu_load);
         },
         nullptr},
        {"a value over several lines", optionsFile("width=\"12\r\n34\"") , false,
         [](const cAppState& a) { EXPECT_EQ(12, a.width); }, nullptr},
        {"a refused value keeps the one before it",
         "<r><startup_options width=\"800\"/><startup_options width=\"0\"/></r>", false,
         [](const cAppState& a) { EXPECT_EQ(800, a.width); }, "width=\"0\" not taken"},
        {"5000-character texts", optionsFile("custom_bkg_img=\"" + long_text + "\" screenshots_folder=\"" +
                                             long_text + "\""),
         false,
         [long_text](const cAppState& a) {
             EXPECT_EQ(long_text.substr(0, 1023), a.custom_bkg_img);
             EXPECT_TRUE(a.custom_bkg_img_changed);
             EXPECT_EQ(long_text, a.screenshots_folder);
         },
         "Startup option custom_bkg_img is 5000 characters long: cut to 1023."},
        {"a folder whose written form only just fits the file",
         optionsFile("screenshots_folder=\"" + std::string(87381, '\'') + "\""), false,
         [](const cAppState& a) { EXPECT_EQ(std::string(87381, '\''), a.screenshots_folder); }, nullptr},
        // Six characters each when written: the next start would refuse the
        // whole file as too large.
        {"a folder whose written form would not fit the file",
         optionsFile("screenshots_folder=\"" + std::string(200000, '\'') + "\""), false,
         [](const cAppState& a) { EXPECT_EQ("./", a.screenshots_folder); },
         "Startup option screenshots_folder=\""},
        {"entities", optionsFile("custom_bkg_img=\"&quot;C:\\a&amp;b&quot; &lt;&gt;&apos; &#65;&#x42; &bogus; R&amp;D\" "
                                 "screenshots_folder=\"R&amp;D\""),
         false,
         [](const cAppState& a) {
             EXPECT_STREQ("\"C:\\a&b\" <>' AB &bogus; R&D", a.custom_bkg_img);
             EXPECT_EQ("R&D", a.screenshots_folder);
         },
         nullptr},
        {"cut off inside the options element",
         "<?xml version=\"1.0\"?>\r\n<kova_torvane>\r\n\t<startup_options\r\n\t\twidth=\"640\"\r\n\t\theight=\"48",
         false, expectDefaults, "is cut off inside a tag", true},
        {"cut off inside an element name", "<kova_torvane>\r\n\t<startup_opt", false, expectDefaults,
         "is cut off inside a tag", true},
        {"cut off after the options element", "<kova_torvane><startup_options width=\"640\"/></kova_torv",
         false, [](const cAppState& a) { EXPECT_EQ(640, a.width); }, "is cut off inside a tag"},
        {"unbalanced comment", "<!-- <startup_options width=\"640\"/>", false, expectDefaults,
         "is cut off inside a tag", true},
        {"empty comment and open declaration", "<!><?xml", false, expectDefaults, "is cut off inside a tag", true},
        {"an options element named in other letters", "<r><Startup_Options width=\"640\"/></r>", false,
         expectDefaults, "holds no startup_options element: defaults used", true},
        {"binary garbage", garbage(4096, 7), false, expectDefaults, "is not an XML text file", true},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + kHandWrittenSettings, false,
         expectTheHandWrittenSettings, nullptr},
        {"UTF-16 little endian (Notepad's \"Unicode\")", utf16File(widened(kHandWrittenSettings), Utf16Mark_LittleEndian),
         false, expectTheHandWrittenSettings, nullptr},
        {"UTF-16 big endian", utf16File(widened(kHandWrittenSettings), Utf16Mark_BigEndian), false,
         expectTheHandWrittenSettings, nullptr},
        {"UTF-16 with a byte left over", utf16File(widened(kHandWrittenSettings), Utf16Mark_LittleEndian) + "\n",
         false, expectDefaults, "is not a UTF-16 text file: defaults used", true},
        {"UTF-16 with a NUL character", utf16File(widened(std::string("<r>\0</r>", 8)), Utf16Mark_BigEndian),
         false, expectDefaults, "is not an XML text file", true},
        // A character the ANSI code page lacks would read as '?', which no
        // folder name holds: the text is not taken, and the file is kept.
        {"UTF-16 with a character the ANSI code page lacks", utf16FolderFile(u"\U0001F600 shots"), false,
         [](const cAppState& a) {
             if (GetACP() != CP_UTF8) {
                 EXPECT_EQ("./", a.screenshots_folder);
             }
         },
         "holds characters the ANSI code page lacks: a text that holds one is not taken.", true, 2},
        {"UTF-16 with half a surrogate pair", utf16FolderFile(u"shots\xD83D"), false,
         [](const cAppState& a) { EXPECT_EQ("./", a.screenshots_folder); },
         "Startup option screenshots_folder=\"D:\\shots?\" not taken: it holds characters the ANSI code page "
         "lacks. The old text kept.",
         true, 2},
        // As a file saved in the Western code page would read.
        {"UTF-16 with a character of the ANSI code page", utf16FolderFile(u"caf\u00E9"), false,
         [](const cAppState& a) {
             if (GetACP() == 1252) {
                 EXPECT_EQ("D:\\caf\xE9", a.screenshots_folder);
             }
         },
         nullptr},
        {"UTF-8 with its byte-order mark and a character of the ANSI code page",
         utf8File(optionsFile("screenshots_folder=\"D:\\shots\\caf\xC3\xA9\\\"")), false,
         [](const cAppState& a) {
             if (GetACP() == 1252) {
                 EXPECT_EQ("D:\\shots\\caf\xE9\\", a.screenshots_folder);
             }
         },
         nullptr},
        {"UTF-8 with its byte-order mark and characters the ANSI code page lacks",
         utf8File(optionsFile("width=\"640\" screenshots_folder=\"D:\\\xF0\x9F\x98\x80 shots\" "
                              "custom_bkg_img=\"C:\\\xC4\x81.png\" custom_fur_diffuse_map=\"C:\\fur.png\"")),
         false,
         [](const cAppState& a) {
             EXPECT_EQ(640, a.width);
             EXPECT_STREQ("C:\\fur.png", a.custom_fur_diffuse_map);
             if (GetACP() != CP_UTF8) {
                 EXPECT_EQ("./", a.screenshots_folder);
                 EXPECT_STREQ("", a.custom_bkg_img);
             }
         },
         "not taken: it holds characters the ANSI code page lacks. The old text kept.", true, 3},
        // Bytes of another code page after the mark: each reads as a
        // character no code page has.
        {"UTF-8 with its byte-order mark and bytes that are no UTF-8",
         utf8File(optionsFile("fxaa=\"0\" screenshots_folder=\"D:\\caf\xE9\\\" "
                              "custom_bkg_img=\"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82\"")),
         false,
         [](const cAppState& a) {
             EXPECT_FALSE(a.fxaa);
             EXPECT_EQ("./", a.screenshots_folder);
             EXPECT_STREQ("", a.custom_bkg_img);
         },
         "Startup option screenshots_folder=\"D:\\caf?\\\" not taken: it holds characters the ANSI code page "
         "lacks. The old text kept.",
         true, 3},
        {"UTF-8 with its byte-order mark and a lost character outside every setting",
         utf8File("<!-- \xF0\x9F\x98\x80 -->" + kHandWrittenSettings), false,
         [](const cAppState& a) {
             if (GetACP() != CP_UTF8) {
                 expectTheHandWrittenSettings(a);
             }
         },
         "holds characters the ANSI code page lacks", true, 1},
        // The lost character's mark is a control character: the file cannot
        // give it.
        {"UTF-8 with its byte-order mark and a control character",
         utf8File(optionsFile("screenshots_folder=\"D:\\\x02\"")), false, expectDefaults,
         "is not an XML text file: defaults used.", true},
        // Notepad's "UTF-8" since Windows 10 1903, and its default: no mark.
        {"UTF-8 without a mark and a character of the ANSI code page",
         optionsFile("width=\"640\" screenshots_folder=\"D:\\R\xC3\xA9sultats\\\""), false,
         [](const cAppState& a) {
             EXPECT_EQ(640, a.width);
             if (GetACP() == 1252) {
                 EXPECT_EQ("D:\\R\xE9sultats\\", a.screenshots_folder);
             }
         },
         nullptr},
        {"UTF-8 without a mark and a character the ANSI code page lacks",
         optionsFile("width=\"640\" screenshots_folder=\"D:\\\xC4\x81 shots\" custom_bkg_img=\"C:\\caf\xC3\xA9.png\""),
         false,
         [](const cAppState& a) {
             EXPECT_EQ(640, a.width);
             if (GetACP() == 1252) {
                 EXPECT_EQ("./", a.screenshots_folder);
                 EXPECT_STREQ("C:\\caf\xE9.png", a.custom_bkg_img);
             }
         },
         "Startup option screenshots_folder=\"D:\\? shots\" not taken: it holds characters the ANSI code page "
         "lacks. The old text kept.",
         true, 2},
        // A byte no UTF-8 sequence starts: the file was saved in a code page,
        // and every byte of it is read as it is.
        {"8-bit with a character of the ANSI code page", optionsFile("screenshots_folder=\"D:\\R\xE9sultats\\\""),
         false, [](const cAppState& a) { EXPECT_EQ("D:\\R\xE9sultats\\", a.screenshots_folder); }, nullptr},
        {"8-bit with a byte pair that is UTF-8 too", optionsFile("screenshots_folder=\"D:\\\xC3\xA9\" "
                                                                 "custom_bkg_img=\"C:\\caf\xE9.png\""),
         false,
         [](const cAppState& a) {
             EXPECT_EQ("D:\\\xC3\xA9", a.screenshots_folder);
             EXPECT_STREQ("C:\\caf\xE9.png", a.custom_bkg_img);
         },
         nullptr},
        {"8-bit with the lost character's byte", optionsFile("screenshots_folder=\"D:\\\x02\""), false,
         expectDefaults, "is not an XML text file: defaults used.", true},
        // Found by fuzzing: irrXML read this as UTF-16 and ran past its buffer.
        {"UTF-16 byte-order mark and no NUL", "\xFE\xFFova<?\"\xBF" "e>_00", false, expectDefaults,
         "holds no startup_options element", true},
        {"larger than any options file", std::string(kMaxOptionsFileSize + 1, ' '), false, expectDefaults,
         "is larger than 1048576 bytes", true},
        {"larger than any options file, and valid", optionsFile("width=\"640\"") + "<!--" +
                                                        std::string(kMaxOptionsFileSize, '-') + "-->",
         false, expectDefaults, "is larger than 1048576 bytes: defaults used.", true},
    };
}

// What the user wrote is never lost: a file the reader takes no setting
// from, or not all it holds, is kept beside the new one under the name the
// log gives.
TEST_F(StartupOptionsTest, HostileFilesGiveSafeSettingsALogLineAndAFileThatReadsBack)
{
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file("startup_options.xml");
        const std::string kept_path = folder.file("startup_options_kept_1.xml");
        std::unique_ptr<cAppState> app = freshApp();
        {
            LogCapture log;
            if (!c.missing)
                writeFileBytes(path, c.content);
            ASSERT_TRUE(loadStartupOptions(path.c_str(), *app));
            c.check(*app);
            if (c.log_fragment)
                EXPECT_TRUE(log.contains(c.log_fragment)) << log.text();
            else
                EXPECT_EQ("", log.text());
            if (c.log_lines >= 0) {
                EXPECT_EQ(static_cast<size_t>(c.log_lines), log.lines().size()) << log.text();
            }
        }
        {
            LogCapture log;
            ASSERT_TRUE(saveStartupOptions(path.c_str(), *app));
            if (c.kept) {
                EXPECT_TRUE(readFileBytes(kept_path) == c.content) << "the user's file is not kept as it was";
                EXPECT_TRUE(log.contains("Startup options file " + path + " is kept as " + kept_path + ": "))
                    << log.text();
            } else {
                EXPECT_FALSE(fileExists(kept_path));
                EXPECT_EQ("", log.text());
            }
        }
        LogCapture log;
        std::unique_ptr<cAppState> back = freshApp();
        ASSERT_TRUE(loadStartupOptions(path.c_str(), *back));
        EXPECT_EQ("", log.text()) << "the written file must read back without complaint";
        back->custom_bkg_img_changed = app->custom_bkg_img_changed;
        EXPECT_EQ(formatStartupOptions(*app), formatStartupOptions(*back));
    }
}

TEST_F(StartupOptionsTest, RandomTagSoupNeverCrashesTheReader)
{
    // Tag fragments in random order: the shapes irrXML would read past the
    // end of if they reached it unchecked.
    const char* const pieces[] = {"<", ">", "/", "!", "?", "[", "]", "=", "\"", "'", " ", "-",
                                  "startup_options", "width", "<![CDATA[", "<!--", "&amp;", "\r\n"};
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string content;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
            content += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        writeFileBytes(m_path, content);
        std::unique_ptr<cAppState> app = freshApp();
        LogCapture log;
        ASSERT_TRUE(loadStartupOptions(m_path.c_str(), *app)) << content;
    }
}

// ----------------------------------------------------------- safe writing

bool failingWrite(const char*, const char*, size_t)
{
    return false;
}

bool failingReplace(const char*, const char*)
{
    return false;
}

TEST_F(StartupOptionsTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    writeFileBytes(m_path, "old contents");
    struct Case {
        const char* name;
        bool (*write)(const char*, const char*, size_t);
        bool (*replace)(const char*, const char*);
    } const cases[] = {
        {"disk full", failingWrite, kWin32AppPlatform.replaceFile},
        {"rename refused", kWin32AppPlatform.writeNewFile, failingReplace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformGuard guard;
        g_app_platform.writeNewFile = c.write;
        g_app_platform.replaceFile = c.replace;
        LogCapture log;
        cAppState defaults;
        EXPECT_FALSE(saveStartupOptions(m_path.c_str(), defaults));
        EXPECT_EQ("old contents", readFileBytes(m_path));
        EXPECT_FALSE(fileExists(m_path + ".tmp"));
        EXPECT_TRUE(log.contains("the startup options were not saved"));
    }
}

RenameResult failingRename(const char*, const char*)
{
    return Rename_Failed;
}

// The refused file is moved aside only under a name no file has; where it
// cannot be moved, nothing is written over it.
TEST_F(StartupOptionsTest, ARefusedFileIsKeptUnderAFreeNameOrNotWrittenOver)
{
    const std::string refused = "<startup_options width=\"640\"";
    struct Case {
        const char* name;
        RenameResult (*rename)(const char*, const char*);
        bool gone_before_the_save;
        bool saved;
        const char* log;
    } const cases[] = {
        {"kept beside an earlier kept file", kWin32AppPlatform.renameFile, false, true,
         "_kept_2.xml: the settings saved in its place do not hold all it held."},
        {"cannot be moved", failingRename, false, false,
         "could not be kept aside: the startup options were not saved over it."},
        {"removed by the user meanwhile", kWin32AppPlatform.renameFile, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file("startup_options.xml");
        writeFileBytes(folder.file("startup_options_kept_1.xml"), "earlier");
        writeFileBytes(path, refused);
        std::unique_ptr<cAppState> app = freshApp();
        {
            LogCapture log;
            ASSERT_TRUE(loadStartupOptions(path.c_str(), *app));
        }
        if (c.gone_before_the_save)
            DeleteFileA(path.c_str());
        PlatformGuard guard;
        g_app_platform.renameFile = c.rename;
        LogCapture log;
        EXPECT_EQ(c.saved, saveStartupOptions(path.c_str(), *app));
        EXPECT_EQ("earlier", readFileBytes(folder.file("startup_options_kept_1.xml")));
        EXPECT_EQ(c.saved ? kDefaultOptionsFile : refused, readFileBytes(path));
        EXPECT_EQ(c.saved && !c.gone_before_the_save ? refused : "",
                  readFileBytes(folder.file("startup_options_kept_2.xml")));
        EXPECT_FALSE(fileExists(path + ".tmp"));
        if (c.log)
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        else
            EXPECT_EQ("", log.text());
    }
}

// NOTE: the file is read whole, and irrXML copies it: read without a bound,
// a file the process has no room for ends the program at start.
TEST_F(StartupOptionsTest, AFileOfGigabytesIsNeitherReadNorWrittenOver)
{
    const LONGLONG size = 3LL << 30;
    HANDLE file = CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = size;
    // A file of that size without its bytes written: the file system leaves
    // it sparse.
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);

    std::unique_ptr<cAppState> app = freshApp();
    LogCapture log;
    ASSERT_TRUE(loadStartupOptions(m_path.c_str(), *app));
    expectDefaults(*app);
    EXPECT_TRUE(log.contains("is larger than 1048576 bytes: defaults used.")) << log.text();
    ASSERT_TRUE(saveStartupOptions(m_path.c_str(), *app));
    WIN32_FILE_ATTRIBUTE_DATA kept;
    ASSERT_TRUE(GetFileAttributesExA(m_folder.file("startup_options_kept_1.xml").c_str(), GetFileExInfoStandard, &kept));
    EXPECT_EQ(size, static_cast<LONGLONG>(kept.nFileSizeHigh) << 32 | kept.nFileSizeLow);
    EXPECT_EQ(kDefaultOptionsFile, readFileBytes(m_path));
}

TEST_F(StartupOptionsTest, SavingReplacesAnExistingFile)
{
    writeFileBytes(m_path, std::string(10000, 'x'));
    cAppState defaults;
    ASSERT_TRUE(saveStartupOptions(m_path.c_str(), defaults));
    EXPECT_EQ(kDefaultOptionsFile, readFileBytes(m_path));
}

} // namespace
