#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/hud.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

using StartUp = Game;
using StartUpOnEachRenderer = GameOnEachRenderer;
ON_EACH_RENDERER(StartUpOnEachRenderer);

TEST_F(StartUp, LeavesTheOpeningState) {
    EXPECT_EQ(engine::window_settings().title, "MVX - Morvinox");
    EXPECT_TRUE(engine::window_settings().border);
    EXPECT_FALSE(engine::window_settings().fullscreen);
    EXPECT_TRUE(engine::window_settings().exit_button);
    EXPECT_TRUE(engine::window_settings().frame_rate_counter);

    EXPECT_EQ(mvx::player_hp, 100);
    EXPECT_EQ(mvx::score, 0);
    EXPECT_TRUE(engine::mouse_locked());
    EXPECT_TRUE(engine::enabled(mvx::player));
    expect_near(mvx::player.position(), {0, 0, 0});
    EXPECT_EQ(engine::heading(mvx::player), 0);
    expect_near(mvx::player.camera_forward(), {0, 0, 1}, 1e-6);
    EXPECT_TRUE(engine::cursor_visible(mvx::player));
    expect_near(mvx::gun.position(), {0.4, -0.3, 0.8});

    ASSERT_EQ(mvx::enemies.size(), 5u);
    for (const mvx::Enemy& enemy : mvx::enemies) {
        const Vec3 p = enemy.object.position();
        const double distance = mvx::distance_xz(p, {0, 0, 0});
        const double angle = std::atan2(p.x, p.z) * 180 / M_PI;
        EXPECT_GE(distance, 15);
        EXPECT_LT(distance, 30);
        EXPECT_LE(std::abs(angle), 80);
        EXPECT_EQ(p.y, 1);
        EXPECT_EQ(enemy.hp, 3);
        EXPECT_TRUE(enemy.object.alive());
    }
}

TEST_F(StartUp, CreatesTheFourHudTexts) {
    struct Expected {
        const engine::HudText& text;
        const char* content;
        double x, y, scale;
        bool background, enabled;
    };
    const Expected table[] = {
        {mvx::title_text, "MVX - MORVINOX", 0, 0.47, 1.2, true, true},
        {mvx::hp_text, "HP: 100", -0.87, 0.45, 1.2, true, true},
        {mvx::score_text, "SCORE: 0", -0.87, 0.37, 1.2, true, true},
        {mvx::game_over_text, "", 0, 0, 2, false, false},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.content);
        const engine::HudTextSettings& s = engine::settings(e.text);
        EXPECT_EQ(engine::text(e.text), e.content);
        EXPECT_EQ(s.x, e.x);
        EXPECT_EQ(s.y, e.y);
        EXPECT_EQ(s.scale, e.scale);
        EXPECT_EQ(s.background, e.background);
        EXPECT_EQ(engine::enabled(e.text), e.enabled);
    }
    EXPECT_EQ(engine::settings(mvx::title_text).colour, engine::colours::azure);
    EXPECT_EQ(engine::settings(mvx::game_over_text).colour, mvx::banner_red);
}

// The number is written as it is, neither padded nor held at zero.
TEST_F(StartUp, CountersGrowWithTheirValues) {
    EXPECT_EQ(mvx::score_counter(9), "SCORE: 9");
    EXPECT_EQ(mvx::score_counter(10), "SCORE: 10");
    EXPECT_EQ(mvx::hp_counter(0), "HP: 0");
    EXPECT_EQ(mvx::hp_counter(-10), "HP: -10");
}

// Pixels of one colour family, counted in a region of the frame.
struct Region {
    // Pixels from the top left; x1 and y1 are left out, so regions that meet at w / 2 share no
    // column. Nothing is clipped, so a region must lie inside the image.
    int x0, y0, x1, y1;
};
template <class Pred>
int count_pixels(const engine::Image& image, Region r, Pred pred) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += pred(image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)) ? 1 : 0;
    return n;
}
// No pixel can belong to two of these families. Red and orange are parted by green: below 60 is
// red, above it orange, and exactly 60 is neither.
bool is_red(int r, int g, int b) { return r > 120 && g < 60 && b < 60; }
bool is_orange(int r, int g, int b) { return r > 150 && g > 60 && g < 160 && b < 40; }
bool is_azure(int r, int g, int b) { return b > 200 && g > 90 && g < 170 && r < 60; }
bool is_white(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }

TEST_P(StartUpOnEachRenderer, FirstFrameShowsTheHudTheGunAndTheEnemies) {
    step(1.0 / 60, 1, true);
    const engine::Image frame = engine::capture_frame();
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 720);
    const int w = frame.width, h = frame.height;
    EXPECT_GT(count_pixels(frame, {w / 2 - 200, 0, w / 2 + 200, h / 10}, is_azure), 200) << "title";
    EXPECT_GT(count_pixels(frame, {0, 0, w / 6, h / 5}, is_white), 300) << "counters";
    EXPECT_GT(count_pixels(frame, {w / 2, h / 2, w, h}, is_orange), 5000) << "gun, low right";
    // An exact zero: a single orange pixel in the lower left quarter fails.
    EXPECT_EQ(count_pixels(frame, {0, h / 2, w / 2, h}, is_orange), 0) << "gun, nowhere else";
    EXPECT_GT(count_pixels(frame, {0, h / 4, w, h * 3 / 4}, is_red), 500) << "enemies ahead";
    EXPECT_GT(count_pixels(frame, {w / 2 - 12, h / 2 - 12, w / 2 + 12, h / 2 + 12}, is_azure), 20) << "cursor";
}

// The view drawn at half the window's size and scaled up to it: the whole first picture still,
// and the HUD, drawn at the window's own size, the very pixels it has over a view at full size.
TEST_P(StartUpOnEachRenderer, AViewDrawnSmallerKeepsTheWholePictureUnderASharpHud) {
    // Frames of no length leave the enemies where they are, so the two pictures differ by the
    // scale alone.
    const auto drawn_at = [](double scale) {
        engine::hold_view_scale(scale);
        step(0, 3, true);
        return engine::capture_frame();
    };
    // The initialisers run from left to right, so the half-size view is the one still held when
    // the scale and the view's width are read below.
    const engine::Image full = drawn_at(1), half = drawn_at(0.5);
    ASSERT_EQ(engine::view_scale(), 0.5);
    ASSERT_EQ(engine::capture_view().width, 640);
    ASSERT_EQ(half.width, 1280);
    const int w = half.width, h = half.height;
    EXPECT_GT(count_pixels(half, {w / 2, h / 2, w, h}, is_orange), 5000) << "gun, low right";
    EXPECT_EQ(count_pixels(half, {0, h / 2, w / 2, h}, is_orange), 0) << "gun, nowhere else";
    EXPECT_GT(count_pixels(half, {0, h / 4, w, h * 3 / 4}, is_red), 500) << "enemies ahead";
    // Fully covered glyphs and the cursor's bars, pixel for pixel as over the full-size view.
    const auto text_colour = [](const engine::Image& f, int x, int y, engine::Colour c) {
        // Colours run from 0 to 1 and pixels from 0 to 255, so 0.5 becomes 128 and matches 126 to
        // 130. The tolerance takes up rounding but leaves out edge pixels blended noticeably with
        // the view behind.
        return std::abs(f.at(x, y, 0) - int(std::lround(c.r * 255))) <= 2 &&
               std::abs(f.at(x, y, 1) - int(std::lround(c.g * 255))) <= 2 &&
               std::abs(f.at(x, y, 2) - int(std::lround(c.b * 255))) <= 2;
    };
    const struct {
        const char* what;
        Region where;
        engine::Colour colour;
    } hud[] = {{"title", {w / 2 - 200, 0, w / 2 + 200, h / 10}, engine::colours::azure},
               {"counters", {0, 0, w / 5, h / 5}, engine::colours::white},
               {"cursor", {w / 2 - 12, h / 2 - 12, w / 2 + 12, h / 2 + 12}, engine::colours::azure}};
    for (const auto& part : hud) {
        SCOPED_TRACE(part.what);
        int same = 0, differ = 0;
        for (int y = part.where.y0; y < part.where.y1; ++y)
            for (int x = part.where.x0; x < part.where.x1; ++x) {
                const bool in_full = text_colour(full, x, y, part.colour),
                           in_half = text_colour(half, x, y, part.colour);
                // A pixel in the text's colour in both pictures counts as the same, in only one as
                // a difference, and in neither it is ignored. The minimum below keeps a HUD that
                // was not drawn from passing with no differences.
                same += in_full && in_half;
                differ += in_full != in_half;
            }
        EXPECT_GT(same, 20);
        EXPECT_EQ(differ, 0);
    }
    // The view itself is the smaller one, scaled up: its edges are softer than at full size.
    int changed = 0;
    // Every seventh row of the lower left quarter, starting below the cursor: 49 rows of 640
    // pixels, of which more than 500 must differ in green.
    for (int y = h / 2 + 20; y < h; y += 7)
        for (int x = 0; x < w / 2; ++x) changed += full.at(x, y, 1) != half.at(x, y, 1);
    EXPECT_GT(changed, 500);
    // Where the driver can time the GPU's frames, the scale is chosen on them too.
    EXPECT_GT(engine::gpu_frame_seconds(), 0);
}

TEST_P(StartUpOnEachRenderer, EnemyToThePlayersRightShowsOnTheRight) {
    clear_field();
    const struct {
        double x;
        bool right;
    } table[] = {{6, true}, {-6, false}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.x);
        const engine::SceneObject enemy = place_enemy({c.x, 1, 12});
        // A step of no time draws the enemy without moving it from where it was placed.
        step(0, 1, true);
        const engine::Image frame = engine::capture_frame();
        const int w = frame.width, h = frame.height;
        const int left = count_pixels(frame, {0, 0, w / 2, h}, is_red);
        const int right = count_pixels(frame, {w / 2, 0, w, h}, is_red);
        EXPECT_GT(c.right ? right : left, 1000);
        EXPECT_EQ(c.right ? left : right, 0);
        // Destroying the object leaves its entry in the roster, so both are cleared before the
        // next row; a leftover enemy would put red on the side that must have none.
        engine::destroy(enemy);
        mvx::enemies.clear();
    }
}

// What a run may leave under HOME: the graphics driver's own shader cache, which belongs to the
// driver and every other GL program of the desktop. Nothing of the game's. Mesa names its folder
// after the kind of cache it keeps (mesa_shader_cache, mesa_shader_cache_db, ...).
std::vector<std::string> files_not_of_the_driver(const std::filesystem::path& home) {
    std::vector<std::string> found;
    // Folders are visited as well as files, so even an empty folder left behind is reported.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const auto relative = entry.path().lexically_relative(home);
        const auto first = relative.begin(), second = std::next(first);
        // The folder .cache passes by itself, since the driver has to create it, and so does
        // anything under .cache/mesa_shader_cache_db; .cache/other or .config is reported.
        const bool drivers =
            *first == ".cache" && (second == relative.end() || second->string().starts_with("mesa_shader_cache"));
        if (!drivers) found.push_back(relative);
    }
    return found;
}

TEST(WritesNothing, StartUpPlayAndCloseLeaveHomeAndWorkingFolderAsTheyWere) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("mvx-writes-nothing-" + std::to_string(getpid()));
    const fs::path home = root / "home", work = root / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    const fs::path previous = fs::current_path();
    // Before the engine starts any thread of its own.
    setenv("HOME", home.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    unsetenv("XDG_CACHE_HOME");       // NOLINT(concurrency-mt-unsafe)
    unsetenv("XDG_CONFIG_HOME");      // NOLINT(concurrency-mt-unsafe)
    const char* cache_setting = std::getenv("MESA_SHADER_CACHE_DISABLE");
    const std::string user_cache_setting = cache_setting ? cache_setting : "(unset)";
    fs::current_path(work);

    open_game();
    for (int i = 0; i < 30; ++i) engine::step_frame(1.0 / 30, true);
    mvx::input("left mouse down");
    cache_setting = std::getenv("MESA_SHADER_CACHE_DISABLE");
    EXPECT_EQ(cache_setting ? cache_setting : "(unset)", user_cache_setting)
        << "the driver's cache is the user's to set";
    engine::close_application();

    fs::current_path(previous);
    EXPECT_EQ(files_not_of_the_driver(home), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(work)) << fs::begin(fs::recursive_directory_iterator(work))->path();
    fs::remove_all(root);
}

}  // namespace
}  // namespace mvx_test
