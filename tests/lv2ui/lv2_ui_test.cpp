// The organ's LV2 UI as a host sees it: loaded from the bundle by its
// descriptor, shown in a plain X11 window of the test (or in its own window
// through the show interface), fed port events, idled, and driven with the
// mouse through the X server. What it shows is read back from the window and
// compared with the film strips; what it sends is what the host's write and
// touch functions receive.
// clang-format off
// gtest and the LV2 headers before X11, whose macros (None, Bool, ...) break
// their declarations.
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <dirent.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/organ_parameters.h"
#include "gui/bitmap.h"
#include "lv2/organ_ports.h"
#include "lv2/port_values.h"
#include "params/factory_programs.h"
#include "params/parameter_model.h"
#include "tests/editor/editor_places.h"
#include "tests/lv2ui/ui_host.h"
#include "tests/support/eventually.h"
#include "tests/window/xvfb_server.h"

namespace {

using ui_host::HostWindow;
using ui_host::Recorder;
using ui_host::waitFor;

// The size the tests expect the editor to have; it is also the area a Shot reads back.
constexpr int kWidth = 620;
constexpr int kHeight = 440;
constexpr int kControls = static_cast<int>(lv2port::kControlCount);

// The count takes in the entries for "." and ".." and the descriptor opendir itself holds, so it
// is a few too high, but by the same amount each time. Compare two counts with each other rather
// than reading one as a number of files. It is 0 when the directory cannot be opened.
int openFileCount() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// The host's side of the features.
class UriMap {
public:
    // An id is the place in the list plus one: the first URI gets 1, the second 2, and a URI seen
    // before gets its old number again. 0 is not handed out, since LV2 keeps it for "no URID".
    // Entries are not removed, so an id stays good as long as the map lives.
    LV2_URID map(const char* uri) {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    // The handle is this object's address, so a UriMap must stay where it was made: a copy's
    // feature would still write into the original.
    LV2_URID_Map feature{
        this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UriMap*>(h)->map(uri); }};

private:
    std::vector<std::string> uris;
};

// One instance of the UI with the host's features.
class LoadedUi {
public:
    // Tests fill this by position, as in {host.parent(), c.touch}, so the order of the fields
    // matters. A null parent leaves the parent feature out of the list altogether instead of
    // passing it with null data.
    struct Options {
        void* parent = nullptr;
        bool touch = true;
        bool map = true;
    };
    LoadedUi(const LV2UI_Descriptor* descriptor, Recorder& recorder, UriMap& uris, Options options)
        : descriptor(descriptor) {
        // These structs and the pointer list below end with the constructor. What their data
        // pointers lead to, the recorder and the URI map, belongs to the caller and has to outlive
        // the instance.
        const LV2_Feature parentFeature{LV2_UI__parent, options.parent};
        const LV2_Feature touchFeature{LV2_UI__touch, &recorder.touch};
        const LV2_Feature resizeFeature{LV2_UI__resize, &recorder.resize};
        const LV2_Feature mapFeature{LV2_URID__map, &uris.feature};
        std::vector<const LV2_Feature*> features{&resizeFeature};
        if (options.parent) features.push_back(&parentFeature);
        if (options.touch) features.push_back(&touchFeature);
        if (options.map) features.push_back(&mapFeature);
        // LV2 marks the end of a feature list with a null pointer; there is no count.
        features.push_back(nullptr);
        // A refused instantiation leaves handle null. The constructor does not report it, so tests
        // assert the handle before they use any other method.
        handle = descriptor->instantiate(descriptor, lv2port::kPluginUri, "/nowhere/", Recorder::write,
                                         &recorder, &widget, features.data());
        // extension_data is optional in LV2. Without it, or when the UI does not offer an
        // interface, the pointers stay null, and idle() would then call through null.
        if (descriptor->extension_data) {
            idleInterface =
                static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
            showInterface =
                static_cast<const LV2UI_Show_Interface*>(descriptor->extension_data(LV2_UI__showInterface));
        }
    }
    // The tests declare their HostWindow before the LoadedUi, so the UI is cleaned up while its
    // parent window still exists.
    ~LoadedUi() {
        if (handle) descriptor->cleanup(handle);
    }
    // A copy would clean up the same handle a second time.
    LoadedUi(const LoadedUi&) = delete;
    LoadedUi& operator=(const LoadedUi&) = delete;

    // Format 0 is LV2's plain float, which is why the size is 4. The buffer is the parameter
    // itself and is gone when the call returns.
    void port(std::uint32_t index, float value) {
        descriptor->port_event(handle, index, sizeof value, 0, &value);
    }
    // Needs a valid handle and the idle interface. The answer is 0 while the UI is open and
    // nonzero once it has been closed.
    int idle() { return idleInterface->idle(handle); }
    ::Window child() const { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)); }

    const LV2UI_Descriptor* descriptor;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Show_Interface* showInterface = nullptr;
};

// What a window shows, read back from the server.
class Shot {
public:
    // The sync covers requests made on the test's own connection. The UI draws through another
    // one, so a shot may come too early; callers take new ones until the picture is right.
    Shot(Display* display, ::Window window) {
        XSync(display, False);
        // Can be null, so image has to be checked before pixel() is called.
        image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    }
    ~Shot() {
        if (image) XDestroyImage(image);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    // Blue, green, red as one number, as the strips hold them.
    std::uint32_t pixel(int x, int y) const {
        // Only the low 24 bits are kept, so a padding byte above them cannot spoil a comparison.
        // Red ends up in bits 16 to 23 and blue in bits 0 to 7.
        const unsigned long p = XGetPixel(image, x, y);
        return static_cast<std::uint32_t>(((p >> 16) & 0xff) << 16 | ((p >> 8) & 0xff) << 8 | (p & 0xff));
    }
    XImage* image = nullptr;
};

// The film strips of the editor's controls.
class Strips {
public:
    ~Strips() {
        for (auto& [id, bitmap] : loaded) bitmap->forget();
    }
    // Each strip is loaded at its first use and then kept. The bitmaps are on the heap, so a
    // reference returned earlier stays good when the list grows.
    const CBitmap& strip(long id) {
        for (auto& [known, bitmap] : loaded)
            if (known == id) return *bitmap;
        loaded.emplace_back(id, new CBitmap(id));
        return *loaded.back().second;
    }
    // Whether the window shows frame f of parameter index's strip where its
    // control lies (the knob's key colour lets anything through).
    bool shows(const Shot& shot, int index, int f) {
        // The control's rectangle is relative to its panel's origin; moved by that origin it is in
        // window coordinates, the ones a Shot uses.
        const edtest::Placed p = edtest::placeOf(index);
        const CBitmap& s = strip(p.row.bitmap);
        const CRect r = p.row.rect.moved(p.origin.x, p.origin.y);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                // Frames lie below one another in the strip, three bytes to a pixel. For frame 3,
                // y 5 and x 10 this is byte 30 of row 3 * frameHeight + 5.
                const std::uint8_t* q = s.row(f * p.row.frameHeight + y) + 3 * x;
                if (q[0] == 0 && q[1] == 255 && q[2] == 0) continue;
                // The bytes come as blue, green, red: 0x10, 0x20, 0x30 become 0x302010, the same
                // form Shot::pixel returns.
                const std::uint32_t want = q[0] | (q[1] << 8) | (q[2] << 16);
                if (shot.pixel(r.left + x, r.top + y) != want) return false;
            }
        return true;
    }

private:
    // These are owning pointers, given back with forget() in the destructor.
    std::vector<std::pair<long, CBitmap*>> loaded;
};

// The controls each pair of tabs shows.
struct View {
    // Both tabs are points in the editor's own coordinates; indices are the parameters in sight
    // once both have been clicked.
    const char* name;
    CPoint panelTab, pageTab;
    std::vector<int> indices;
};
// Both ends are included: range(0, 19) has 20 entries. It is empty when from is above to.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}
// Together the views list each index from 0 to 73 once, 28, 20 and 26 of them. A control missing
// here would go unchecked by the tests that run through all views. Some tests pick a view by its
// place in the array, so the order counts too.
const View kViews[] = {
    {"manual, upper", edtest::kManualTab, edtest::kUpperTab,
     [] {
         auto v = range(0, 19);
         for (int i : range(40, 47)) v.push_back(i);
         return v;
     }()},
    {"manual, lower", edtest::kManualTab, edtest::kLowerTab, range(20, 39)},
    {"global, pedal", edtest::kGlobalTab, edtest::kPedalTab,
     [] {
         auto v = range(50, 70);
         for (int i : {48, 49, 71, 72, 73}) v.push_back(i);
         return v;
     }()},
};

class Lv2Ui : public ::testing::Test {
protected:
    // The connection takes its display from the environment, so the server has to be up first. An
    // assertion that fails here skips the test's body.
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        ASSERT_NE(library.descriptor, nullptr) << dlerror();
    }
    // This runs even when SetUp failed, hence the check. Members are destroyed after it, so the
    // server is still there when the connection closes.
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    // All instances share the fixture's recorder and URI map: the writes of two UIs land in one
    // list, and a URI has the same id for both.
    std::unique_ptr<LoadedUi> load(LoadedUi::Options options) {
        return std::make_unique<LoadedUi>(library.descriptor, recorder, uris, options);
    }

    // The mouse through the server, in root coordinates.
    void mouseTo(CPoint p) {
        XTestFakeMotionEvent(display, DefaultScreen(display), p.x, p.y, 0);
        // After the sync the server has handled the fake event, but the UI takes it in only when
        // it is idled.
        XSync(display, False);
    }
    void button(unsigned int which, bool down) {
        XTestFakeButtonEvent(display, which, down ? True : False, 0);
        XSync(display, False);
    }
    void click(LoadedUi& ui, CPoint p) {
        mouseTo(p);
        button(1, true);
        button(1, false);
        // A few idles let the UI take the click in, but nothing here confirms that it did. Callers
        // that need the effect wait for it themselves.
        for (int i = 0; i < 5; ++i) ui.idle();
    }

    // Every control of view shows the frame of its step in steps (a frame per
    // step for every kind), within the deadline; the failure names them.
    ::testing::AssertionResult showsSteps(LoadedUi& ui, HostWindow& host, const View& view,
                                          const std::vector<int>& steps) {
        // Host windows lie at the top of the screen, some distance from its left edge, so only x
        // needs an offset. The page tab is clicked after the panel tab.
        click(ui, {host.x + view.panelTab.x, view.panelTab.y});
        click(ui, {host.x + view.pageTab.x, view.pageTab.y});
        std::vector<int> wrong;
        auto check = [&] {
            // Cleared on each try, so that a failure names the controls that were wrong in the
            // last picture and not those that were merely late.
            wrong.clear();
            Shot shot(display, ui.child());
            if (!shot.image) return false;
            for (int index : view.indices)
                if (!strips.shows(shot, index, steps[index])) wrong.push_back(index);
            return wrong.empty();
        };
        // The second function keeps the UI idling during the wait; without it the UI would not
        // take in the clicks or bring its picture up to date.
        if (waitFor(check, [&] { ui.idle(); })) return ::testing::AssertionSuccess();
        std::ostringstream out;
        out << view.name << ": controls not showing their step:";
        for (int index : wrong) out << " " << index << " (step " << steps[index] << ")";
        return ::testing::AssertionFailure() << out.str();
    }

    // Room for two editors side by side: a window reads back only where it
    // is on the screen.
    XvfbServer server{"1920x1080x24"};
    Display* display = nullptr;
    ui_host::UiLibrary library{VARNOXEL_UI_PATH};
    Recorder recorder;
    UriMap uris;
    Strips strips;
};

TEST_F(Lv2Ui, TheDescriptorIsTheOrgansUiAndRefusesOtherPlugIns) {
    EXPECT_STREQ(library.descriptor->URI, lv2port::kUiUri);
    // The binary offers one UI, so the descriptor after the first is null.
    EXPECT_EQ(library.second, nullptr);
    EXPECT_EQ(library.descriptor->extension_data("http://example.org/no-such-interface"), nullptr);
    HostWindow host(display, 0, kWidth, kHeight);
    LV2UI_Widget widget = nullptr;
    const LV2_Feature parent{LV2_UI__parent, host.parent()};
    const LV2_Feature* features[] = {&parent, nullptr};
    // The parent is a real one, so the foreign plug-in URI is what has to cause the refusal. The
    // check after it makes sure that no window was left in the parent.
    EXPECT_EQ(library.descriptor->instantiate(library.descriptor, "https://example.org/other", "/",
                                              Recorder::write, &recorder, &widget, features),
              nullptr);
    EXPECT_TRUE(host.children().empty());
}

TEST_F(Lv2Ui, InAParentItIsOneChildOfTheEditorsSizeAndAnnouncesIt) {
    HostWindow host(display, 0, kWidth, kHeight);
    auto ui = load({host.parent()});
    ASSERT_NE(ui->handle, nullptr);
    ASSERT_NE(ui->idleInterface, nullptr);
    const auto children = host.children();
    ASSERT_EQ(children.size(), 1u);
    // With an X11 UI the widget is the window's id, so it has to be the very child the host finds.
    EXPECT_EQ(ui->child(), children[0]);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, children[0], &attributes);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // Comparing the whole list also checks that the size is announced just once.
    EXPECT_EQ(recorder.resizes, (std::vector<std::pair<int, int>>{{kWidth, kHeight}}));
    // The plug-in's first program until the host says otherwise.
    std::vector<int> steps(kControls);
    for (int i = 0; i < kControls; ++i) steps[i] = params::stepOf(i, params::kFactoryPrograms[0].values[i]);
    for (const View& view : kViews) EXPECT_TRUE(showsSteps(*ui, host, view, steps));
    EXPECT_EQ(ui->idle(), 0);
    // The UI goes before its host window, so the next check can see that it took its child along.
    ui.reset();
    EXPECT_TRUE(host.children().empty());
    // The tab clicks made by showsSteps change the view and must not reach the host as writes.
    EXPECT_TRUE(recorder.writes.empty());
}

// Port values for every control port and the steps they must show.
struct PortRound {
    // value makes the float that is sent, step the step that must then show. before is the step
    // the control had after the previous round.
    const char* what;
    std::function<float(int index, int top)> value;
    std::function<int(int index, int top, int before)> step;
};

// One instance goes through all rounds in order. The round before the last puts the controls on
// steps of their own, so that "not a number" has something to keep that is not simply an end of
// the range.
TEST_F(Lv2Ui, EveryControlPortShowsItsStepAlsoOutOfRangeAndNotANumberKeepsIt) {
    HostWindow host(display, 0, kWidth, kHeight);
    auto ui = load({host.parent()});
    ASSERT_NE(ui->handle, nullptr);
    auto pv = [](int index, int step) { return lv2port::portValue(index, step); };
    const float inf = std::numeric_limits<float>::infinity();
    const PortRound rounds[] = {
        {"each port at a step of its own", [&](int i, int top) { return pv(i, (i * 5 + 3) % (top + 1)); },
         [](int i, int top, int) { return (i * 5 + 3) % (top + 1); }},
        {"a quarter and three quarters of the way to the next step",
         [&](int i, int top) {
             // Modulo top, not top + 1, so that s + 1 is still a step. This needs a top of at
             // least 1.
             const int s = (i * 3 + 1) % top;
             // The nearer step must win. With a top of 24, index 2 is sent a quarter of the way
             // from 7 to 8 and shows 7; index 3 is sent three quarters of the way from 10 to 11
             // and shows 11.
             return pv(i, s) + (i % 2 ? 0.75f : 0.25f) * (pv(i, s + 1) - pv(i, s));
         },
         [](int i, int top, int) { return (i * 3 + 1) % top + (i % 2); }},
        {"below the range", [&](int i, int) { return i % 2 ? -inf : pv(i, 0) - 1000.0f; },
         [](int, int, int) { return 0; }},
        {"above the range", [&](int i, int top) { return i % 2 ? inf : pv(i, top) + 1000.0f; },
         [](int, int top, int) { return top; }},
        {"back to a step of its own", [&](int i, int top) { return pv(i, (i * 7 + 2) % (top + 1)); },
         [](int i, int top, int) { return (i * 7 + 2) % (top + 1); }},
        {"not a number", [](int, int) { return std::numeric_limits<float>::quiet_NaN(); },
         [](int, int, int before) { return before; }},
    };
    std::vector<int> steps(kControls, 0);
    for (const PortRound& round : rounds) {
        SCOPED_TRACE(round.what);
        for (int i = 0; i < kControls; ++i) {
            const int top = param::highestStep(i);
            ui->port(lv2port::controlPort(i), round.value(i, top));
            // The old entry is passed in as before and then replaced; the round with no number
            // hands it back unchanged.
            steps[i] = round.step(i, top, steps[i]);
        }
        // What is no control port, or no float, changes nothing.
        const float one = 1.0f;
        const double wide = 1.0;
        for (std::uint32_t port :
             {lv2port::kMidiIn, lv2port::kManualLeft, lv2port::kNotify, lv2port::kPortCount, 0xffffffffu})
            ui->port(port, one);
        // Three events on a real control port that must be ignored: 8 bytes instead of 4, no
        // buffer at all, and an unknown format.
        ui->descriptor->port_event(ui->handle, lv2port::controlPort(2), sizeof wide, 0, &wide);
        ui->descriptor->port_event(ui->handle, lv2port::controlPort(2), sizeof one, 0, nullptr);
        ui->descriptor->port_event(ui->handle, lv2port::controlPort(2), sizeof one, 12345, &one);
        // The values were sent whichever tab was open, so controls out of sight must have taken
        // theirs as well.
        for (const View& view : kViews) EXPECT_TRUE(showsSteps(*ui, host, view, steps));
    }
    // Shown, never sent back.
    EXPECT_TRUE(recorder.writes.empty());
    EXPECT_TRUE(recorder.touches.empty());
}

TEST_F(Lv2Ui, PatchSetOnTheNotifyPortMovesTheControls) {
    HostWindow host(display, 0, kWidth, kHeight);
    auto ui = load({host.parent()});
    ASSERT_NE(ui->handle, nullptr);
    // The UI maps its URIs through the same UriMap, so the ids written into the event are the ones
    // it knows.
    const LV2_URID eventTransfer = uris.map(LV2_ATOM__eventTransfer);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &uris.feature);
    std::vector<int> steps(kControls);
    for (int i = 0; i < kControls; ++i) {
        // Spreads the controls over their range: with a top of 24, index 7 gets 82 % 25 = 7 and
        // index 8 gets 93 % 25 = 18.
        steps[i] = (i * 11 + 5) % (param::highestStep(i) + 1);
        // Atoms must be aligned to 8 bytes. One of these events takes 64, so the buffer has room
        // to spare.
        alignas(8) std::uint8_t buffer[256];
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        LV2_Atom_Forge_Frame frame;
        // Points into the buffer. The atom's size grows with each key and value, so it is read
        // only after the object has been closed.
        auto* atom = reinterpret_cast<LV2_Atom*>(
            lv2_atom_forge_deref(&forge, lv2_atom_forge_object(&forge, &frame, 0, uris.map(LV2_PATCH__Set))));
        lv2_atom_forge_key(&forge, uris.map(LV2_PATCH__property));
        lv2_atom_forge_urid(
            &forge,
            uris.map((std::string(lv2port::kPropertyUriPrefix) + lv2port::kControlSymbols[i]).c_str()));
        lv2_atom_forge_key(&forge, uris.map(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, lv2port::portValue(i, steps[i]));
        lv2_atom_forge_pop(&forge, &frame);
        // An atom's size leaves out its own header: 56 bytes of body and 8 of header make 64.
        const auto size = static_cast<std::uint32_t>(sizeof(LV2_Atom) + atom->size);
        // Cut short, the same event is not read past its end.
        ui->descriptor->port_event(ui->handle, lv2port::kNotify, size - 4, eventTransfer, atom);
        ui->descriptor->port_event(ui->handle, lv2port::kNotify, size, eventTransfer, atom);
    }
    for (const View& view : kViews) EXPECT_TRUE(showsSteps(*ui, host, view, steps));
    EXPECT_TRUE(recorder.writes.empty());
}

TEST_F(Lv2Ui, ADragWritesThePortValueOfEachStepInsideATouchAndASecondButtonEndsIt) {
    HostWindow host(display, 0, kWidth, kHeight);
    // Upper drawbar H1 on the first page: its top and bottom position.
    const edtest::Placed bar = edtest::placeOf(2);
    const CRect r = bar.row.rect.moved(bar.origin.x, bar.origin.y);
    // The tests rely on these heights: a press 2 pixels below the top edge means step 0, 92 below
    // it step 12, and 2 above the bottom edge step 24.
    const CPoint top{r.left + 10, r.top + 2}, bottom{r.left + 10, r.bottom - 2},
        middle{r.left + 10, r.top + 92};
    const std::uint32_t port = lv2port::controlPort(2);
    struct Case {
        const char* what;
        bool touch;
    };
    for (const Case& c : {Case{"with touch", true}, Case{"without touch", false}}) {
        SCOPED_TRACE(c.what);
        recorder.writes.clear();
        recorder.touches.clear();
        auto ui = load({host.parent(), c.touch});
        ASSERT_NE(ui->handle, nullptr);
        // Starts at step 8, so that the press at the top is a change and has to be written.
        ui->port(port, lv2port::portValue(2, 8));
        for (int i = 0; i < 3; ++i) ui->idle();
        auto idle = [&] { ui->idle(); };
        // -1 stands for "nothing written yet".
        auto lastWrite = [&] { return recorder.writes.empty() ? -1.0f : recorder.writes.back().value; };

        mouseTo(top);
        button(1, true);
        // Each write is awaited before the mouse goes on, so that the press and the drag are seen
        // to write separately.
        ASSERT_TRUE(waitFor([&] { return lastWrite() == lv2port::portValue(2, 0); }, idle))
            << "the press's write";
        mouseTo(bottom);
        ASSERT_TRUE(waitFor([&] { return lastWrite() == lv2port::portValue(2, 24); }, idle))
            << "the drag's write";
        button(1, false);
        for (int i = 0; i < 5; ++i) ui->idle();
        for (const Recorder::Write& w : recorder.writes) {
            EXPECT_EQ(w.port, port);
            EXPECT_EQ(w.protocol, 0u);
            EXPECT_EQ(w.size, sizeof(float));
        }
        if (c.touch)
            EXPECT_EQ(recorder.touches,
                      (std::vector<std::pair<std::uint32_t, bool>>{{port, true}, {port, false}}));
        else
            EXPECT_TRUE(recorder.touches.empty());

        // A second button during a drag ends it where it was.
        recorder.writes.clear();
        recorder.touches.clear();
        // The bar was left at step 24, so the press at step 12 is a change again.
        mouseTo(middle);
        button(1, true);
        const float atMiddle = lv2port::portValue(2, 12);
        ASSERT_TRUE(waitFor([&] { return lastWrite() == atMiddle; }, idle)) << "the press at the middle";
        button(3, true);
        // The end of the touch shows that the second button was taken in. Without the touch
        // feature there is nothing to wait for, and the click further down has to do.
        if (c.touch) {
            ASSERT_TRUE(waitFor([&] { return recorder.touches.size() == 2; }, idle))
                << "the end of the touch";
        }
        // The first button is still held, but the drag is over: this move must not write anything.
        mouseTo(bottom);
        for (int i = 0; i < 5; ++i) ui->idle();
        button(3, false);
        button(1, false);
        // A click on a button after it all: once its write is in, the UI has
        // had every event before it, in order.
        const edtest::Placed velocity = edtest::placeOf(9);
        const CRect v = velocity.row.rect.moved(velocity.origin.x, velocity.origin.y);
        mouseTo({v.left + 7, v.top + 25});
        button(1, true);
        button(1, false);
        const std::uint32_t velocityPort = lv2port::controlPort(9);
        ASSERT_TRUE(waitFor(
            [&] { return !recorder.writes.empty() && recorder.writes.back().port == velocityPort; }, idle))
            << "the button's write";
        // The press at the middle and the button's click. A write from the move to the bottom
        // would make it three.
        ASSERT_EQ(recorder.writes.size(), 2u);
        EXPECT_EQ(recorder.writes[0].port, port);
        EXPECT_EQ(recorder.writes[0].value, atMiddle);
        if (c.touch) {
            EXPECT_EQ(recorder.touches,
                      (std::vector<std::pair<std::uint32_t, bool>>{{port, true}, {port, false}}));
        }
    }
}

TEST_F(Lv2Ui, TwoAtOnceCloseApartAndOneReopensAndNothingIsLeftBehind) {
    // Taken before any UI is loaded. The block below closes both UIs and both host windows before
    // the second count.
    const int filesBefore = openFileCount();
    {
        // The second window starts at 640, past the first one's 620 columns, so neither covers the
        // other in a shot.
        HostWindow first(display, 0, kWidth, kHeight), second(display, 640, kWidth, kHeight);
        auto a = load({first.parent()});
        auto b = load({second.parent()});
        ASSERT_NE(a->handle, nullptr);
        ASSERT_NE(b->handle, nullptr);
        // The two editors get opposite ends of every range, so a value that leaked from one to the
        // other would show.
        std::vector<int> low(kControls, 0), high(kControls);
        for (int i = 0; i < kControls; ++i) {
            high[i] = param::highestStep(i);
            a->port(lv2port::controlPort(i), lv2port::portValue(i, 0));
            b->port(lv2port::controlPort(i), lv2port::portValue(i, high[i]));
        }
        EXPECT_TRUE(showsSteps(*a, first, kViews[0], low));
        EXPECT_TRUE(showsSteps(*b, second, kViews[0], high));
        a.reset();
        EXPECT_TRUE(first.children().empty());
        EXPECT_EQ(second.children().size(), 1u);
        // Another pair of tabs, so the editor that is left must still take clicks and draw after
        // the other has gone.
        EXPECT_TRUE(showsSteps(*b, second, kViews[1], high));
        // Reopened in the same parent: a fresh window from the first program's
        // values until the host's port events come.
        a = load({first.parent()});
        ASSERT_NE(a->handle, nullptr);
        EXPECT_EQ(first.children().size(), 1u);
        for (int i = 0; i < kControls; ++i) a->port(lv2port::controlPort(i), lv2port::portValue(i, high[i]));
        EXPECT_TRUE(showsSteps(*a, first, kViews[2], high));
    }
    XSync(display, False);
    // The UI's own connection closes with its last window.
    EXPECT_EQ(openFileCount(), filesBefore);
}

TEST_F(Lv2Ui, WithoutAParentTheShowInterfaceGivesAWindowOfItsOwnUntilTheUserClosesIt) {
    auto ui = load({});
    ASSERT_NE(ui->handle, nullptr);
    // Without a parent there is no window to hand to the host.
    EXPECT_EQ(ui->widget, nullptr);
    ASSERT_NE(ui->showInterface, nullptr);
    const ::Window root = DefaultRootWindow(display);
    // Finds the UI's window as a user would see it: a visible top-level window of the editor's
    // size with the right title, holding one child.
    auto ownWindows = [&] {
        std::vector<::Window> found;
        for (::Window w : HostWindow::childrenOf(display, root)) {
            XWindowAttributes attributes;
            char* name = nullptr;
            // The order matters: the title is fetched only for a window that has passed the other
            // checks, and a fetched title has to be released with XFree.
            if (XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable &&
                attributes.width == kWidth && attributes.height == kHeight && XFetchName(display, w, &name) &&
                name) {
                if (std::string(name) == "Varnoxel" && HostWindow::childrenOf(display, w).size() == 1)
                    found.push_back(w);
                XFree(name);
            }
        }
        return found;
    };
    // The same handle is shown twice: the first time the host hides it, the second time the user
    // closes it.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle == 0 ? "first show" : "shown again");
        EXPECT_EQ(ui->showInterface->show(ui->handle), 0);
        const auto windows = ownWindows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(ui->idle(), 0);
        ui->port(lv2port::controlPort(2), 8.0f);
        EXPECT_EQ(ui->idle(), 0);
        if (cycle == 0) {
            EXPECT_EQ(ui->showInterface->hide(ui->handle), 0);
            EXPECT_TRUE(ownWindows().empty());
            continue;
        }
        // The window manager's close button: the UI says it was closed.
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = windows[0];
        // This is the message a window manager sends for its close button: WM_PROTOCOLS, with
        // WM_DELETE_WINDOW as its first value.
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        // With an empty event mask the server delivers the event to the client that created the
        // window, here the UI.
        XSendEvent(display, windows[0], False, NoEventMask, &close);
        XSync(display, False);
        int answer = 0;
        // The wait's own idle calls store the answer, so the 1 that ends the wait cannot be lost
        // between two calls.
        EXPECT_TRUE(waitFor([&] { return answer == 1; }, [&] { answer = ui->idle(); })) << "idle's answer 1";
        EXPECT_TRUE(ownWindows().empty());
    }
    // Shown again after the user closed it.
    EXPECT_EQ(ui->showInterface->show(ui->handle), 0);
    EXPECT_EQ(ownWindows().size(), 1u);
    // 0 again: having been closed once must not stick to a window that is shown anew.
    EXPECT_EQ(ui->idle(), 0);
}

}  // namespace
