/*
 * Tests loadExtension against a made-up driver that records each name it is asked for, and once
 * against the real one. A table generated from the engine's own entry-point list gives untyped
 * access to the glext pointers, so a test can compare what was requested, and in which order, with
 * what was stored. Pointers, lookup function and fake driver are global state, so the fixture sets
 * them up before each test and puts pointers and lookup back afterwards. A second table gives the
 * expected number of lookups per name.
 */
#include "engine/gl_extensions.h"

#include "platform/gl_proc_address.h"
#include "tests/support/gl_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every glext pointer by name, so that tests can preset and inspect them
// without knowing their types.
struct Pointer {
    const char* name;
    void* (*get)();
    // Casts the address back to the pointer's own type, so a test can store an address that is
    // only compared and must not be called.
    void (*set)(void* address);
};

// The included list is expanded with the macro defined just above it, giving one row per entry
// point. The lambdas capture nothing, which lets them convert to the plain function pointers in
// Pointer. A new line in the list appears here by itself, but the count of 535 in the tests has to
// be raised with it.
const Pointer kPointers[] = {
#define GLEXT_ENTRY_POINT(type, name)                                                  \
    {#name, [] { return reinterpret_cast<void*>(glext::name); },                       \
     [](void* address) { glext::name = reinterpret_cast<decltype(glext::name)>(address); }},
#include "engine/gl_entry_points.inc"
#undef GLEXT_ENTRY_POINT
};

// Searches by text, not by address, since callers pass names taken from recorded requests. For an
// unknown name it marks the test failed and returns the first row, because a reference must refer
// to something; the test then carries on with that row.
const Pointer& pointerNamed(const std::string& name)
{
    for (const Pointer& pointer : kPointers) {
        if (name == pointer.name)
            return pointer;
    }
    ADD_FAILURE() << "no glext pointer named " << name;
    return kPointers[0];
}

// Also runs during static initialisation, for gAllNullAtStart, so kPointers has to stay defined
// above that constant.
bool allPointersNull()
{
    for (const Pointer& pointer : kPointers) {
        if (pointer.get() != nullptr)
            return false;
    }
    return true;
}

// Taken before any test has run, while the program has not touched them.
const bool gAllNullAtStart = allPointersNull();

// A made-up driver: it hands out a distinct, stable address for every name it
// is asked for, except the names it is told to lack, and records each request.
struct FakeDriver {
    // Names in the order they were asked for, with repeats and refused names included.
    static std::vector<std::string> requests;
    static std::set<std::string> missing;
    // Refuses every name, whatever the missing set holds.
    static bool offersNothing;

    // Numbers the names as they first appear and uses the number as an index into a byte array:
    // the first name gets &code[0], the second &code[1]. emplace leaves an existing entry alone,
    // so a later call with the same name finds the same byte. The numbering lasts for the whole
    // run; resetDriver does not touch it, so tests can ask for the expected address afterwards.
    static void* address(const std::string& name)
    {
        static char code[2048];
        static std::map<std::string, std::size_t> slots;
        auto slot = slots.emplace(name, slots.size()).first->second;
        EXPECT_LT(slot, sizeof code);
        // With more than 2048 names the check above fails, and the remainder keeps the index
        // inside the array: slot 2048 would wrap to 0.
        return &code[slot % sizeof code];
    }

    static void* lookup(const char* name)
    {
        // Recorded before the decision to refuse, so a missing entry point counts as a lookup. The
        // counts in StopsAtTheFirstMissingEntryPoint rely on this.
        requests.emplace_back(name);
        if (offersNothing || missing.count(name) != 0)
            return nullptr;
        return address(name);
    }
};

std::vector<std::string> FakeDriver::requests;
std::set<std::string> FakeDriver::missing;
bool FakeDriver::offersNothing = false;

char sentinelByte;
// Lies outside the fake driver's array and is not null, so a pointer that still holds it was
// neither filled nor cleared by the loader.
void* const kSentinel = &sentinelByte;

class LoadExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDriver();
        for (const Pointer& pointer : kPointers)
            pointer.set(nullptr);
        // setProcLookup hands back the lookup it replaces, which TearDown needs to reinstall.
        previous_ = setProcLookup(&FakeDriver::lookup);
    }

    // The pointers now hold addresses of plain bytes or the sentinel, not of functions, so they
    // must not outlive the test.
    void TearDown() override
    {
        setProcLookup(previous_);
        for (const Pointer& pointer : kPointers)
            pointer.set(nullptr);
    }

    static void resetDriver()
    {
        FakeDriver::requests.clear();
        FakeDriver::missing.clear();
        FakeDriver::offersNothing = false;
    }

    // What a name looks up on a driver that has everything.
    static std::vector<std::string> requestsFor(const char* name)
    {
        // Cleared first, so the result belongs to this one call. It is returned by value because
        // the next call empties the shared list. Names set as missing stay in force.
        FakeDriver::requests.clear();
        EXPECT_TRUE(loadExtension(name)) << name;
        return FakeDriver::requests;
    }

private:
    ProcLookup previous_ = nullptr;
};

struct NameCount {
    const char* name;
    // Zero means that the name is accepted without any lookup.
    std::size_t entryPoints;
};

// Every name the resolver recognises, with the number of entry points it
// looks up.
const NameCount kNames[] = {
    {"GL_VERSION_1_2", 40},
    {"GL_VERSION_1_3", 52},
    {"GL_VERSION_1_4", 90},
    {"GL_VERSION_1_5", 109},
    {"GL_ARB_depth_texture", 0},
    {"GL_ARB_fragment_program", 0},
    {"GL_ARB_fragment_program_shadow", 0},
    {"GL_ARB_fragment_shader", 0},
    {"GL_ARB_multisample", 0},
    {"GL_ARB_multitexture", 34},
    {"GL_ARB_occlusion_query", 8},
    {"GL_ARB_point_parameters", 2},
    {"GL_ARB_point_sprite", 0},
    {"GL_ARB_shader_objects", 39},
    {"GL_ARB_shadow", 0},
    {"GL_ARB_shadow_ambient", 0},
    {"GL_ARB_texture_border_clamp", 0},
    {"GL_ARB_texture_compression", 7},
    {"GL_ARB_texture_cube_map", 0},
    {"GL_ARB_texture_env_add", 0},
    {"GL_ARB_texture_env_combine", 0},
    {"GL_ARB_texture_env_dot3", 0},
    {"GL_ARB_texture_mirrored_repeat", 0},
    {"GL_ARB_texture_non_power_of_two", 0},
    {"GL_ARB_transpose_matrix", 4},
    {"GL_ARB_vertex_buffer_object", 11},
    {"GL_ARB_vertex_program", 62},
    {"GL_ARB_vertex_shader", 3},
    {"GL_ARB_window_pos", 16},
    {"GL_EXT_abgr", 0},
    {"GL_EXT_bgra", 0},
    {"GL_EXT_blend_color", 1},
    {"GL_EXT_blend_equation_separate", 1},
    {"GL_EXT_blend_func_separate", 1},
    {"GL_EXT_blend_minmax", 1},
    {"GL_EXT_blend_subtract", 0},
    {"GL_EXT_Cg_shader", 0},
    {"GL_EXT_compiled_vertex_array", 2},
    {"GL_EXT_depth_bounds_test", 1},
    {"GL_EXT_draw_range_elements", 0},
    {"GL_EXT_fog_coord", 5},
    {"GL_EXT_multi_draw_arrays", 2},
    {"GL_EXT_packed_pixels", 0},
    {"GL_EXT_paletted_texture", 5},
    {"GL_EXT_pixel_buffer_object", 0},
    {"GL_EXT_point_parameters", 2},
    {"GL_EXT_rescale_normal", 0},
    {"GL_EXT_secondary_color", 17},
    {"GL_EXT_separate_specular_color", 0},
    {"GL_EXT_shadow_funcs", 0},
    {"GL_EXT_shared_texture_palette", 0},
    {"GL_EXT_stencil_two_side", 1},
    {"GL_EXT_stencil_wrap", 0},
    {"GL_EXT_texture_compression_s3tc", 0},
    {"GL_EXT_texture_env_add", 0},
    {"GL_EXT_texture_env_combine", 0},
    {"GL_EXT_texture_env_dot3", 0},
    {"GL_EXT_texture_filter_anisotropic", 0},
    {"GL_EXT_texture_lod_bias", 0},
    {"GL_EXT_texture_object", 6},
    {"GL_EXT_texture_rectangle", 0},
    {"GL_EXT_texture3D", 1},
    {"GL_EXT_vertex_array", 9},
    {"GL_EXT_vertex_weighting", 3},
    {"GL_HP_occlusion_test", 0},
    {"GL_IBM_texture_mirrored_repeat", 0},
    {"GL_NV_blend_square", 0},
    {"GL_NV_copy_depth_to_color", 0},
    {"GL_NV_depth_clamp", 0},
    {"GL_NV_element_array", 5},
    {"GL_NV_fence", 7},
    {"GL_NV_float_buffer", 0},
    {"GL_NV_fog_distance", 0},
    {"GL_NV_fragment_program", 6},
    {"GL_NV_half_float", 46},
    {"GL_NV_light_max_exponent", 0},
    {"GL_NV_multisample_filter_hint", 0},
    {"GL_NV_occlusion_query", 7},
    {"GL_NV_packed_depth_stencil", 0},
    {"GL_NV_pixel_buffer_object", 0},
    {"GL_NV_pixel_data_range", 2},
    {"GL_NV_point_sprite", 2},
    {"GL_NV_primitive_restart", 2},
    {"GL_NV_register_combiners", 13},
    {"GL_NV_register_combiners2", 2},
    {"GL_NV_stencil_two_side", 1},
    {"GL_NV_texgen_reflection", 0},
    {"GL_NV_texture_compression_vtc", 0},
    {"GL_NV_texture_env_combine4", 0},
    {"GL_NV_texture_expand_normal", 0},
    {"GL_NV_texture_rectangle", 0},
    {"GL_NV_texture_shader", 0},
    {"GL_NV_texture_shader2", 0},
    {"GL_NV_texture_shader3", 0},
    {"GL_NV_vertex_array_range", 4},
    {"GL_NV_vertex_array_range2", 0},
    {"GL_NV_vertex_program", 63},
    {"GL_NV_vertex_program1_1", 0},
    {"GL_NV_vertex_program2", 0},
    {"GL_NVX_conditional_render", 2},
    {"GL_SGIS_generate_mipmap", 0},
    {"GL_SGIS_texture_lod", 0},
    {"GL_SGIX_depth_texture", 0},
    {"GL_SGIX_shadow", 0},
    {"GL_WIN_swap_hint", 1},
    {"WGL_ARB_buffer_region", 4},
    {"WGL_ARB_extensions_string", 1},
    {"WGL_ARB_pbuffer", 5},
    {"WGL_ARB_pixel_format", 3},
    {"WGL_ARB_render_texture", 3},
    {"WGL_EXT_extensions_string", 1},
    {"WGL_EXT_swap_control", 2},
    {"WGL_NV_float_buffer", 0},
    {"WGL_NV_render_depth_texture", 0},
    {"WGL_NV_render_texture_rectangle", 0},
};

// "GL_NV_fence" -> "NV"; versions have no vendor.
std::string vendorOf(const std::string& name)
{
    if (name.rfind("GL_VERSION_", 0) == 0)
        return "";
    // Takes what lies between the first two underscores. For "WGL_ARB_pbuffer" the first is at 3,
    // so begin is 4; the next is at 7, and the 3 characters from 4 are "ARB".
    std::size_t begin = name.find('_') + 1;
    return name.substr(begin, name.find('_', begin) - begin);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first because the sizes are unsigned: with a suffix longer than the
    // text the subtraction would wrap to a huge position.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(GlExtensionPointers, StartNullOnePerEntryPoint)
{
    EXPECT_TRUE(gAllNullAtStart);
    std::set<std::string> names;
    for (const Pointer& pointer : kPointers)
        names.insert(pointer.name);
    EXPECT_EQ(std::size(kPointers), 535u);
    // A set drops repeats, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(names.size(), std::size(kPointers));
}

TEST(GlExtensionLookup, DefaultsToThePlatformAndNullRestoresIt)
{
    ProcLookup original = setProcLookup(&FakeDriver::lookup);
    EXPECT_EQ(original, &platformGetProcAddress);
    // This call returns the fake, being replaced. That null brought the platform's lookup back
    // shows in the next call, which returns it while reinstalling the original.
    EXPECT_EQ(setProcLookup(nullptr), &FakeDriver::lookup);
    EXPECT_EQ(setProcLookup(original), &platformGetProcAddress);
}

TEST_F(LoadExtensionTest, RejectsUnknownNamesWithoutLookingAnythingUp)
{
    // Near misses of known names: wrong case, a blank before or after, a letter or the prefix cut
    // off, and the versions on either side of 1.2 to 1.5. A match by prefix or without regard to
    // case would accept some of them.
    const char* const kUnknown[] = {
        nullptr,
        "",
        "gl_arb_multitexture",
        "GL_ARB_multitexture ",
        "GL_ARB_multitextur",
        " GL_ARB_multitexture",
        "GL_ARB_MULTITEXTURE",
        "ARB_multitexture",
        "GL_VERSION_1_1",
        "GL_VERSION_2_0",
        "GL_EXT_color_subtable",
        "glBlendColor",
    };
    for (const char* name : kUnknown) {
        EXPECT_FALSE(loadExtension(name)) << (name != nullptr ? name : "(null)");
        EXPECT_TRUE(FakeDriver::requests.empty()) << (name != nullptr ? name : "(null)");
    }
    EXPECT_TRUE(allPointersNull());
}

TEST_F(LoadExtensionTest, NameWithoutEntryPointsSucceedsOnAnyDriver)
{
    // With every lookup refused, success cannot depend on what the driver offers.
    FakeDriver::offersNothing = true;
    for (const NameCount& known : kNames) {
        if (known.entryPoints != 0)
            continue;
        EXPECT_TRUE(loadExtension(known.name)) << known.name;
        EXPECT_TRUE(FakeDriver::requests.empty()) << known.name;
    }
}

TEST_F(LoadExtensionTest, EachNameLooksUpItsOwnEntryPointsOnce)
{
    EXPECT_EQ(std::size(kNames), 115u);
    for (const NameCount& known : kNames) {
        std::vector<std::string> requests = requestsFor(known.name);
        EXPECT_EQ(requests.size(), known.entryPoints) << known.name;
        std::set<std::string> distinct(requests.begin(), requests.end());
        EXPECT_EQ(distinct.size(), requests.size()) << known.name << " asks twice for one";
        // An extension's list holds its own vendor's functions, never the
        // core ones a version list shares.
        std::string vendor = vendorOf(known.name);
        for (const std::string& request : requests) {
            if (!vendor.empty()) {
                // For "GL_ARB_multitexture" each request must end in "ARB", as
                // glMultiTexCoord1dARB does.
                EXPECT_TRUE(endsWith(request, vendor)) << known.name << ": " << request;
            } else {
                // rfind limited to position 0 matches only at the start, so a name beginning with
                // "wgl" fails here.
                EXPECT_EQ(request.rfind("gl", 0), 0u) << known.name << ": " << request;
            }
        }
    }
}

TEST_F(LoadExtensionTest, EveryPointerBelongsToSomeNameAndGetsItsOwnAddress)
{
    std::set<std::string> requested;
    for (const NameCount& known : kNames) {
        std::vector<std::string> requests = requestsFor(known.name);
        requested.insert(requests.begin(), requests.end());
    }
    // The versions overlap, so together they add just the 109 names of 1.5. The counts of the
    // extensions add up to 426, and 109 + 426 = 535: no entry point is shared between two
    // extensions.
    EXPECT_EQ(requested.size(), 535u);
    for (const Pointer& pointer : kPointers) {
        EXPECT_EQ(requested.count(pointer.name), 1u) << pointer.name << " is never looked up";
        // The fake's address depends on the name, so two pointers filled with each other's address
        // would fail here.
        EXPECT_EQ(pointer.get(), FakeDriver::address(pointer.name)) << pointer.name;
    }
}

TEST_F(LoadExtensionTest, EachVersionRepeatsThePreviousOneFirst)
{
    const char* const kVersions[] = {"GL_VERSION_1_2", "GL_VERSION_1_3", "GL_VERSION_1_4",
                                     "GL_VERSION_1_5"};
    std::vector<std::string> previous;
    for (const char* version : kVersions) {
        std::vector<std::string> requests = requestsFor(version);
        // Besides showing that each version adds something, this guards the comparison below,
        // which reads previous.size() elements from requests without checking its length. In the
        // first round previous is empty and nothing is compared.
        ASSERT_GT(requests.size(), previous.size()) << version;
        EXPECT_TRUE(std::equal(previous.begin(), previous.end(), requests.begin())) << version;
        previous = requests;
    }

    // The ARB extension asks for the same multitexture calls, in the same
    // order, as the end of the 1.2 list.
    std::vector<std::string> core = requestsFor("GL_VERSION_1_2");
    std::vector<std::string> arb = requestsFor("GL_ARB_multitexture");
    ASSERT_EQ(arb.size(), 34u);
    // With 40 core names and 34 ARB names the offset is 6, so arb[0] is compared with core[6] plus
    // "ARB".
    for (std::size_t i = 0; i < arb.size(); ++i)
        EXPECT_EQ(arb[i], core[core.size() - arb.size() + i] + "ARB");
}

TEST_F(LoadExtensionTest, StopsAtTheFirstMissingEntryPoint)
{
    struct Case {
        const char* name;
        const char* missing;
        std::size_t lookups;  // up to and including the missing one
    };
    // The lookup counts follow from the sizes in kNames: 1.4 has 90 entry points, so the first one
    // of 1.5's own is lookup 91, and the last of the five for WGL_ARB_pbuffer is lookup 5.
    const Case kCases[] = {
        // In the part that 1.5 shares with 1.2: nothing of 1.3 to 1.5 is asked.
        {"GL_VERSION_1_5", "glTexImage3D", 4},
        // In 1.5's own part, after all of 1.4 was found.
        {"GL_VERSION_1_5", "glGenQueries", 91},
        {"GL_ARB_multitexture", "glMultiTexCoord1dARB", 1},
        {"WGL_ARB_pbuffer", "wglQueryPbufferARB", 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " without " + c.missing);
        // SetUp runs once per test, not per case, so the previous case's requests and missing name
        // must be cleared here.
        resetDriver();
        // With the sentinel preset, three outcomes can be told apart: a driver address for found,
        // null for missing and the sentinel for never reached.
        for (const Pointer& pointer : kPointers)
            pointer.set(kSentinel);
        FakeDriver::missing.insert(c.missing);

        EXPECT_FALSE(loadExtension(c.name));

        const std::vector<std::string>& requests = FakeDriver::requests;
        // Must stop the test on a mismatch, since back() and end() - 1 below need a list that is
        // not empty.
        ASSERT_EQ(requests.size(), c.lookups);
        EXPECT_EQ(requests.back(), c.missing);
        // The refused lookup's null is stored over the sentinel; the old value is not kept.
        EXPECT_EQ(pointerNamed(c.missing).get(), nullptr);
        std::set<std::string> found(requests.begin(), requests.end() - 1);
        for (const Pointer& pointer : kPointers) {
            // Pointers found before the failure keep their addresses: a failed load is not rolled
            // back.
            if (found.count(pointer.name) != 0) {
                EXPECT_EQ(pointer.get(), FakeDriver::address(pointer.name)) << pointer.name;
            } else if (pointer.name != std::string(c.missing)) {
                EXPECT_EQ(pointer.get(), kSentinel) << pointer.name << " was touched";
            }
        }
    }
}

TEST_F(LoadExtensionTest, EarlierVersionAfterLaterOneRefreshesTheSharedPointers)
{
    std::vector<std::string> all = requestsFor("GL_VERSION_1_5");
    std::map<std::string, void*> stored;
    for (const std::string& name : all) {
        stored[name] = pointerNamed(name).get();
        // Forgotten, so that only a new lookup can bring it back.
        pointerNamed(name).set(kSentinel);
    }

    std::vector<std::string> shared = requestsFor("GL_VERSION_1_3");

    ASSERT_EQ(shared.size(), 52u);
    EXPECT_TRUE(std::equal(shared.begin(), shared.end(), all.begin()));
    for (const std::string& name : all) {
        // The 1.3 list is the first 52 of the 109 names, so those return to their earlier address
        // and the other 57 must still hold the sentinel.
        bool isShared = std::find(shared.begin(), shared.end(), name) != shared.end();
        EXPECT_EQ(pointerNamed(name).get(), isShared ? stored[name] : kSentinel) << name;
    }
}

// The real lookup on the test display's driver: what the engine asks for at
// start is there, and the pointers are callable as their types say.
class LoadExtensionOnDriverTest : public GlTest {
protected:
    // Only the pointers are undone, as this class installs no lookup of its own.
    void TearDown() override
    {
        for (const Pointer& pointer : kPointers)
            pointer.set(nullptr);
    }
};

TEST_F(LoadExtensionOnDriverTest, StartUpRequestsResolveCallableEntryPoints)
{
    ASSERT_TRUE(loadExtension("GL_VERSION_1_5"));
    ASSERT_TRUE(loadExtension("GL_ARB_multitexture"));

    GLuint buffer = 0;
    glext::glGenBuffers(1, &buffer);
    // Stops here on failure, because the calls below need a real buffer name.
    ASSERT_NE(buffer, 0u);
    glext::glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const float data[6] = {1, 2, 3, 4, 5, 6};
    glext::glBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    GLint size = 0;
    glext::glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, static_cast<GLint>(sizeof data));
    glext::glBindBuffer(GL_ARRAY_BUFFER, 0);
    glext::glDeleteBuffers(1, &buffer);
    EXPECT_FALSE(glext::glIsBuffer(buffer));

    // The unit is selected through the ARB pointer and read back, then set to unit 0 through the
    // core pointer. This exercises both names of the call and leaves the first unit active.
    glext::glActiveTextureARB(GL_TEXTURE1_ARB);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    glext::glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // GL keeps an error until it is asked for, so this one check covers the calls above as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
