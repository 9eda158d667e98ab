#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data_library_loader.h"
#include "logo_mesh.h"

namespace {

enum Tail { Tail_None, Tail_Pages, Tail_Zeros };

struct Row {
  int row;
  const char* key;
  int width, height, channels;
  Tail tail;
};

const Row kRows[] = {
#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) \
  {row, key, width, height, channels, tail},
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER
};

const std::string kExports[] = {"data_get_buffer",       "data_get_buffer_size", "mesh_get_faces",
                                "mesh_get_num_faces",    "mesh_get_num_vertices", "mesh_get_vertices"};

class DataLibrary : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib().complete()) << "torvane_data_x64.dll or one of its exports is missing"; }
  static const TorvaneData& lib() { return torvaneData(); }
  static const unsigned char* bytes(const char* key) {
    return static_cast<const unsigned char*>(lib().data_get_buffer_I(key));
  }
  static int size(const char* key) { return lib().data_get_buffer_size_I(key); }
};

// --- names ------------------------------------------------------------------

TEST_F(DataLibrary, EveryKeyGivesItsBufferAndSize) {
  std::set<const void*> seen;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    ASSERT_NE(bytes(row.key), nullptr);
    EXPECT_GT(size(row.key), 0);
    seen.insert(bytes(row.key));
  }
  // Rows 8 and 9 may share their bytes; every other key has its own buffer.
  EXPECT_GE(seen.size(), std::size(kRows) - 1);
}

TEST_F(DataLibrary, NamesThatAreNotKeysGiveNullAndZero) {
  std::vector<std::string> names{"", "KOVA_LOGO", "texture", "unknown_buffer", "TEXTURE_KOVA_LOGO"};
  for (const Row& row : kRows) {
    const std::string key = row.key;
    names.push_back(key + "x");                      // one character more
    names.push_back(key.substr(0, key.size() - 1));  // last character missing
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bytes(name.c_str()), nullptr);
    EXPECT_EQ(size(name.c_str()), 0);
  }
  EXPECT_EQ(bytes(nullptr), nullptr);
  EXPECT_EQ(size(nullptr), 0);
}

TEST_F(DataLibrary, NamesAreComparedOnSixtyThreeCharacters) {
  // Past 63 characters nothing is compared, so a long name equals a key only
  // when its first 63 characters do: no key is that long, so none matches.
  const std::string long_name = std::string("texture_kova_logo") + std::string(80, '_');
  EXPECT_EQ(bytes(long_name.c_str()), nullptr);
  EXPECT_EQ(size(long_name.c_str()), 0);
  for (const Row& row : kRows) EXPECT_LT(std::strlen(row.key), 63u) << row.key;
}

TEST_F(DataLibrary, PaintedRustRowsHoldTheSameBytes) {
  const char* a = "texture_metal_paintyrusty_df_";
  const char* b = "texture_rust_oldrust_n_paint_df_";
  ASSERT_EQ(size(a), size(b));
  EXPECT_EQ(std::memcmp(bytes(a), bytes(b), std::size_t(size(a))), 0);
}

// --- pictures ---------------------------------------------------------------

// Offset just past the last JPEG end marker (FF D9), or 0 without one.
std::size_t jpegEnd(const unsigned char* data, std::size_t size) {
  for (std::size_t i = size; i >= 2; --i)
    if (data[i - 2] == 0xFF && data[i - 1] == 0xD9) return i;
  return 0;
}

TEST_F(DataLibrary, EveryPictureDecodesToItsRowsSize) {
  for (const Row& row : kRows) {
    if (row.channels == 0) continue;
    SCOPED_TRACE(row.key);
    const unsigned char* data = bytes(row.key);
    const int length = size(row.key);
    ASSERT_GE(length, 4);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);  // start-of-image marker
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 0);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    stbi_image_free(pixels);
    EXPECT_EQ(w, row.width);
    EXPECT_EQ(h, row.height);
    EXPECT_EQ(channels, row.channels);
  }
}

TEST_F(DataLibrary, PicturesCarryTheBytesTheirRowsAskForAfterTheEndMarker) {
  for (const Row& row : kRows) {
    if (row.channels == 0) continue;
    SCOPED_TRACE(row.key);
    const unsigned char* data = bytes(row.key);
    const std::size_t length = std::size_t(size(row.key));
    const std::size_t end = jpegEnd(data, length);
    ASSERT_GT(end, 0u);
    const bool zeros_after = std::all_of(data + end, data + length, [](unsigned char b) { return b == 0; });
    switch (row.tail) {
      case Tail_None:
        EXPECT_EQ(end, length);
        break;
      case Tail_Pages:
        EXPECT_EQ(length % 4096, 0u);
        EXPECT_LT(end, length);
        break;
      case Tail_Zeros:
        EXPECT_GE(length - end, 4096u) << "a long run of zeros";
        EXPECT_TRUE(zeros_after);
        break;
    }
  }
}

// --- texts ------------------------------------------------------------------

std::string text(const char* key) {
  const auto* data = static_cast<const char*>(torvaneData().data_get_buffer_I(key));
  return std::string(data, std::size_t(torvaneData().data_get_buffer_size_I(key)));
}

TEST_F(DataLibrary, TextBuffersAreWholeTextsOfTheirKind) {
  for (const Row& row : kRows) {
    if (row.channels != 0) continue;
    SCOPED_TRACE(row.key);
    const std::string t = text(row.key);
    EXPECT_EQ(t.find('\0'), std::string::npos) << "the size is the text's length";
    EXPECT_EQ(t.back(), '\n');
  }
  for (const char* scene : {"KOVA_Torvane_Plasma", "KOVA_Torvane_GPU_Burner_Dramble", "KOVA_Torvane_Particles",
                            "KOVA_Torvane_Tessellation_DoF", "XML_PHYSX3_FLUIDS_V1", "XML_PHYSX3_RIGID_BODIES_V1",
                            "KOVA_Torvane_OpenCL_Julia4D"}) {
    EXPECT_EQ(text(scene).rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u) << scene;
    EXPECT_NE(text(scene).find("<lumora>"), std::string::npos) << scene;
  }
  EXPECT_EQ(text("font_trebuchet").rfind("<?xml", 0), 0u);
  const std::string kernel = text("opencl_julia4d_prog");
  for (const char* part : {"__kernel void JuliaGPU_img", "__kernel void JuliaGPU_pbo", "RenderingConfig"})
    EXPECT_NE(kernel.find(part), std::string::npos) << part;
}

// --- logo mesh --------------------------------------------------------------

class LogoMesh : public DataLibrary {
 protected:
  static const LogoMeshVertex* vertices() {
    return static_cast<const LogoMeshVertex*>(lib().mesh_get_vertices_I(kLogoMeshName));
  }
  static const LogoMeshFace* faces() { return static_cast<const LogoMeshFace*>(lib().mesh_get_faces_I(kLogoMeshName)); }
};

TEST_F(LogoMesh, OnlyTheLogoNameGivesTheMesh) {
  EXPECT_EQ(lib().mesh_get_num_vertices_I("KOVA_LOGO"), 24191);
  EXPECT_EQ(lib().mesh_get_num_faces_I("KOVA_LOGO"), 8063);
  for (const char* name : std::initializer_list<const char*>{"KOVA_LOG", "KOVA_LOGOS", "kova_logo", "texture_kova_logo", "", nullptr}) {
    SCOPED_TRACE(name ? name : "(null)");
    EXPECT_EQ(lib().mesh_get_num_vertices_I(name), 0);
    EXPECT_EQ(lib().mesh_get_num_faces_I(name), 0);
    EXPECT_EQ(lib().mesh_get_vertices_I(name), nullptr);
    EXPECT_EQ(lib().mesh_get_faces_I(name), nullptr);
  }
}

TEST_F(LogoMesh, FacesFollowTheVerticesAndUseThreeVerticesOfTheirOwn) {
  ASSERT_NE(vertices(), nullptr);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(faces()),
            reinterpret_cast<const unsigned char*>(vertices()) + 24191 * 32);
  for (std::uint32_t f = 0; f < 8063; ++f) {
    const LogoMeshFace& face = faces()[f];
    ASSERT_EQ(face.first, 3 * f);
    ASSERT_EQ(face.second, 3 * f + 1);
    ASSERT_EQ(face.third, 3 * f + 2);
    ASSERT_EQ(face.zero, 0u);
  }
  const LogoMeshFace& last = faces()[8062];
  EXPECT_EQ(last.first, 24186u);
  EXPECT_EQ(last.second, 24187u);
  EXPECT_EQ(last.third, 24188u);
  EXPECT_EQ(last.zero, 0u);
}

TEST_F(LogoMesh, VerticesHaveUnitNormalsAndStayInTheirRanges) {
  float min_z = 1, max_z = -1;
  for (int i = 0; i < 24191; ++i) {
    const LogoMeshVertex& v = vertices()[i];
    SCOPED_TRACE(i);
    ASSERT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-5f);
    ASSERT_TRUE(v.x >= -1 && v.x <= 1 && v.y >= -1 && v.y <= 1);
    ASSERT_TRUE(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1);
    min_z = std::min(min_z, v.z);
    max_z = std::max(max_z, v.z);
  }
  EXPECT_NEAR(max_z - min_z, 0.15f, 0.01f);
}

TEST_F(LogoMesh, FacesAreRealTrianglesWoundAroundTheirNormals) {
  for (int f = 0; f < 8063; ++f) {
    const LogoMeshVertex& a = vertices()[3 * f];
    const LogoMeshVertex& b = vertices()[3 * f + 1];
    const LogoMeshVertex& c = vertices()[3 * f + 2];
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // Counter-clockwise around the normal: what back-face culling keeps.
    ASSERT_GT(n[0] * a.nx + n[1] * a.ny + n[2] * a.nz, 0.0f) << "face " << f;
  }
}

// --- exports ----------------------------------------------------------------

TEST_F(DataLibrary, ExportsExactlyTheSixFunctions) {
  const auto* base = reinterpret_cast<const unsigned char*>(lib().module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  EXPECT_EQ(exports->NumberOfFunctions, 6u);
  ASSERT_EQ(exports->NumberOfNames, 6u);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  std::vector<std::string> found;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) found.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  EXPECT_EQ(found, std::vector<std::string>(std::begin(kExports), std::end(kExports)));
}

}  // namespace
