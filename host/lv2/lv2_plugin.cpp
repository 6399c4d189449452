/*
 * Loads one LV2 bundle through lilv, copies its ports and presets into plain structures, and runs
 * the plug-in on buffers owned here. load finds and describes the plug-in; instantiate then sizes
 * and connects the buffers that presets, control values and events are written to. A block goes:
 * set controls, append MIDI events in frame order, run, read the audio and atom outputs. Plug-in
 * and host share one URID map, so the type numbers in options, events and preset values agree. The
 * plug-in holds raw addresses into the buffers, so code that reallocates one must connect its port
 * again.
 */
#include "host/lv2/lv2_plugin.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace host::lv2 {
namespace {

// Each atom port's buffer: room for a few thousand events either way.
constexpr std::size_t kAtomBufferBytes = 65536;

// lilv marks absent data with a null node; giving an empty string for it lets callers pass
// optional values straight in. The node stays the caller's to free.
std::string text(const LilvNode* node) {
    if (node == nullptr) return {};
    const char* s = lilv_node_as_string(node);
    return s ? s : "";
}

// A node that frees itself.
struct Node {
    // Owned, so a Node must go out of scope before the world it was made from is freed.
    LilvNode* node;
    explicit Node(LilvNode* n) : node(n) {}
    ~Node() { lilv_node_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    operator const LilvNode*() const { return node; }
};

// Only numeric literals count: an integer 3 gives 3.0, while a missing node or a string gives the
// fallback.
float numberOr(const LilvNode* node, float otherwise) {
    return node != nullptr && (lilv_node_is_float(node) || lilv_node_is_int(node)) ? lilv_node_as_float(node)
                                                                                   : otherwise;
}

// A preset's port value: a float, or an integer, double or boolean as a
// description may write it.
void setPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type) {
    // lilv_state_restore calls this for each port value of the preset, with the plugin as
    // userData.
    auto* self = static_cast<Lv2Plugin*>(userData);
    UridMap& urids = self->urids();
    float v;
    if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) {
        // Copied bytewise, because value is an untyped pointer whose alignment is not known.
        std::memcpy(&v, value, sizeof v);
    } else if ((type == urids.map(LV2_ATOM__Int) || type == urids.map(LV2_ATOM__Bool)) &&
               size == sizeof(std::int32_t)) {
        std::int32_t i;
        std::memcpy(&i, value, sizeof i);
        v = static_cast<float>(i);
    } else if (type == urids.map(LV2_ATOM__Double) && size == sizeof(double)) {
        double d;
        std::memcpy(&d, value, sizeof d);
        v = static_cast<float>(d);
    } else {
        // Another type, or a size that does not match, leaves the port at the value it had.
        return;
    }
    // A preset names ports by symbol while control() takes a port index, so the descriptions link
    // the two. A symbol that matches no control input is ignored.
    for (const PortDescription& port : self->ports())
        if (port.kind == PortKind::controlInput && port.symbol == symbol) self->control(port.index) = v;
}

}  // namespace

bool isBundlePath(const std::string& path) {
    // The suffix decides without touching the disk, so a missing "x.lv2" still counts as a bundle
    // and it is load that reports the error.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".lv2") == 0) return true;
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".lv2/") == 0) return true;
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

UridMap::UridMap() {
    // Both features carry this object's address as their handle, so it must not move while a
    // plug-in holds them. The lambdas capture nothing, which lets them convert to the C function
    // pointers LV2 expects.
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID urid) {
        return static_cast<UridMap*>(h)->unmap(urid);
    };
}

LV2_URID UridMap::map(const char* uri) {
    // 0 is never a valid URID, so it can stand for failure.
    if (uri == nullptr) return 0;
    auto found = ids_.find(uri);
    if (found != ids_.end()) return found->second;
    // The number is the list's size after the append: the first URI gets 1, the second 2. Entries
    // are never removed, so a number keeps its meaning as long as the map lives.
    uris_.emplace_back(uri);
    const auto id = static_cast<LV2_URID>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

const char* UridMap::unmap(LV2_URID urid) const {
    // Undoes the shift by one: URID 1 is uris_[0]. 0 and numbers not yet handed out give nullptr.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

std::unique_ptr<Lv2Plugin> Lv2Plugin::load(const std::string& bundlePath, std::string& error) {
    // Owned from the start, so each early return below frees the world through the destructor.
    std::unique_ptr<Lv2Plugin> self(new Lv2Plugin());
    self->world_ = lilv_world_new();
    // Only what the host needs from the system: the specifications, so that
    // the plug-in's classes and properties resolve; no other plug-in.
    lilv_world_load_specifications(self->world_);
    lilv_world_load_plugin_classes(self->world_);
    std::string folder = bundlePath;
    // A bundle URI names a folder and ends in a slash; the comparison with the plug-in's bundle
    // URI below needs the same form.
    if (folder.empty() || folder.back() != '/') folder += '/';
    // The file URI needs an absolute path: "organ.lv2" given in /work becomes "/work/organ.lv2/".
    if (folder[0] != '/') {
        // With a null buffer realpath allocates the result with malloc, hence the std::free.
        char* cwd = realpath(".", nullptr);
        if (cwd != nullptr) {
            folder = std::string(cwd) + "/" + folder;
            std::free(cwd);
        }
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = bundlePath + " is no LV2 bundle folder";
        return nullptr;
    }
    LilvNode* bundle = lilv_new_file_uri(self->world_, nullptr, folder.c_str());
    lilv_world_load_bundle(self->world_, bundle);
    const LilvPlugins* all = lilv_world_get_all_plugins(self->world_);
    LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), bundle)) {
            // The world owns this object: plugin_ is valid until the world is freed and is never
            // freed itself.
            self->plugin_ = p;
            break;
        }
    }
    lilv_node_free(bundle);
    if (self->plugin_ == nullptr) {
        error = bundlePath + " holds no LV2 plug-in";
        return nullptr;
    }
    self->describe();
    return self;
}

Lv2Plugin::~Lv2Plugin() {
    // The reverse of the set-up: deactivate, free the instance, and last the world, which owns
    // what plugin_ points to.
    if (instance_ != nullptr) {
        if (active_) lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    if (world_ != nullptr) lilv_world_free(world_);
}

// Walks the ports by index, then the related presets, and copies what lilv knows into ports_ and
// presets_. ports_[n] is therefore port n, which callers rely on when they subscript it by port
// index. It appends without clearing, so it must run once only, as load does.
void Lv2Plugin::describe() {
    LilvWorld* w = world_;
    Node audio(lilv_new_uri(w, LV2_CORE__AudioPort)), control(lilv_new_uri(w, LV2_CORE__ControlPort)),
        atom(lilv_new_uri(w, LV2_ATOM__AtomPort)), input(lilv_new_uri(w, LV2_CORE__InputPort)),
        output(lilv_new_uri(w, LV2_CORE__OutputPort)), integer(lilv_new_uri(w, LV2_CORE__integer)),
        toggled(lilv_new_uri(w, LV2_CORE__toggled)), enumeration(lilv_new_uri(w, LV2_CORE__enumeration)),
        unit(lilv_new_uri(w, LV2_UNITS__unit));
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin_);
    // NaN marks a bound or default that the description leaves out, to tell it from a real 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::uint32_t index = 0; index < count; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, index);
        PortDescription d;
        d.index = index;
        // The symbol belongs to the port and is not freed; the name below is a new node and is.
        d.symbol = text(lilv_port_get_symbol(plugin_, port));
        LilvNode* name = lilv_port_get_name(plugin_, port);
        d.name = text(name);
        lilv_node_free(name);
        const bool in = lilv_port_is_a(plugin_, port, input);
        const bool out = lilv_port_is_a(plugin_, port, output);
        if (lilv_port_is_a(plugin_, port, audio))
            d.kind = in ? PortKind::audioInput : out ? PortKind::audioOutput : PortKind::other;
        else if (lilv_port_is_a(plugin_, port, control))
            d.kind = in ? PortKind::controlInput : out ? PortKind::controlOutput : PortKind::other;
        else if (lilv_port_is_a(plugin_, port, atom))
            d.kind = in ? PortKind::atomInput : out ? PortKind::atomOutput : PortKind::other;
        // lilv fills these with new nodes, or null where the description has none; numberOr and
        // lilv_node_free both accept null.
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin_, port, &def, &min, &max);
        d.defaultValue = numberOr(def, nan);
        d.minimum = numberOr(min, nan);
        d.maximum = numberOr(max, nan);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        d.integer = lilv_port_has_property(plugin_, port, integer);
        d.toggled = lilv_port_has_property(plugin_, port, toggled);
        d.enumeration = lilv_port_has_property(plugin_, port, enumeration);
        if (LilvNodes* units = lilv_port_get_value(plugin_, port, unit)) {
            if (lilv_nodes_size(units) > 0) d.unit = text(lilv_nodes_get_first(units));
            lilv_nodes_free(units);
        }
        if (LilvScalePoints* points = lilv_port_get_scale_points(plugin_, port)) {
            LILV_FOREACH(scale_points, i, points) {
                const LilvScalePoint* p = lilv_scale_points_get(points, i);
                d.scalePoints.push_back(
                    {text(lilv_scale_point_get_label(p)), numberOr(lilv_scale_point_get_value(p), nan)});
            }
            lilv_scale_points_free(points);
            std::sort(d.scalePoints.begin(), d.scalePoints.end(),
                      [](const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
        }
        // Ports arrive in index order, so these lists are sorted. With an audio output at port 0,
        // an atom input at 1 and control inputs at 2 and 3, controlInputs_ is {2, 3}: control
        // input 0 is port 2.
        if (d.kind == PortKind::controlInput) controlInputs_.push_back(index);
        if (d.kind == PortKind::audioOutput) audioOutputs_.push_back(index);
        ports_.push_back(std::move(d));
    }

    Node presetClass(lilv_new_uri(w, LV2_PRESETS__Preset)), label(lilv_new_uri(w, LILV_NS_RDFS "label"));
    if (LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass)) {
        LILV_FOREACH(nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            // A bundle's manifest often only points to the file with a preset's data. Loading the
            // resource brings that file in; without it the label lookup below could come back
            // empty.
            lilv_world_load_resource(w, preset);
            PresetDescription p;
            p.uri = text(preset);
            if (LilvNodes* labels = lilv_world_find_nodes(w, preset, label, nullptr)) {
                if (lilv_nodes_size(labels) > 0) p.label = text(lilv_nodes_get_first(labels));
                lilv_nodes_free(labels);
            }
            presets_.push_back(std::move(p));
        }
        lilv_nodes_free(related);
    }
    // This order defines the preset numbers that applyPreset takes.
    std::sort(presets_.begin(), presets_.end(),
              [](const PresetDescription& a, const PresetDescription& b) { return a.label < b.label; });
}

std::string Lv2Plugin::uri() const { return text(lilv_plugin_get_uri(plugin_)); }

std::string Lv2Plugin::name() const {
    // Unlike the URI above, the name comes as a new node, so it is copied and then freed.
    LilvNode* n = lilv_plugin_get_name(plugin_);
    std::string s = text(n);
    lilv_node_free(n);
    return s;
}

std::string Lv2Plugin::author() const {
    // Null when the description names no author; text then gives an empty string.
    LilvNode* n = lilv_plugin_get_author_name(plugin_);
    std::string s = text(n);
    lilv_node_free(n);
    return s;
}

std::string Lv2Plugin::className() const {
    return text(lilv_plugin_class_get_label(lilv_plugin_get_class(plugin_)));
}

std::vector<std::string> Lv2Plugin::requiredFeatures() const {
    std::vector<std::string> out;
    if (LilvNodes* nodes = lilv_plugin_get_required_features(plugin_)) {
        // The strings are copies, so the collection can be freed before returning.
        LILV_FOREACH(nodes, i, nodes) out.push_back(text(lilv_nodes_get(nodes, i)));
        lilv_nodes_free(nodes);
    }
    return out;
}

std::vector<std::string> Lv2Plugin::optionalFeatures() const {
    std::vector<std::string> out;
    if (LilvNodes* nodes = lilv_plugin_get_optional_features(plugin_)) {
        LILV_FOREACH(nodes, i, nodes) out.push_back(text(lilv_nodes_get(nodes, i)));
        lilv_nodes_free(nodes);
    }
    return out;
}

bool Lv2Plugin::instantiate(const InstanceOptions& o, std::string& error) {
    // Kept in members because options_ stores their addresses, which must outlive this call.
    sampleRate_ = static_cast<float>(o.sampleRate);
    maxBlock_ = o.maxBlock;
    nominalBlock_ = o.nominalBlock;
    const LV2_URID intType = urids_.map(LV2_ATOM__Int);
    options_.clear();
    if (o.options) {
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_PARAMETERS__sampleRate), sizeof(float),
                            urids_.map(LV2_ATOM__Float), &sampleRate_});
        if (maxBlock_ > 0)
            options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength),
                                sizeof(std::int32_t), intType, &maxBlock_});
        if (nominalBlock_ > 0)
            options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__nominalBlockLength),
                                sizeof(std::int32_t), intType, &nominalBlock_});
    }
    // The zeroed entry ends the array; the plug-in is given no count.
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    features_.clear();
    features_.push_back({LV2_URID__map, urids_.mapFeature()});
    if (o.options) {
        features_.push_back({LV2_URID__unmap, urids_.unmapFeature()});
        features_.push_back({LV2_OPTIONS__options, options_.data()});
    }
    featurePointers_.clear();
    // Pointers are taken only once features_ is complete, since push_back may move its elements. A
    // null pointer ends the list, and applyPreset passes the same list again.
    for (const LV2_Feature& f : features_) featurePointers_.push_back(&f);
    featurePointers_.push_back(nullptr);

    instance_ = lilv_plugin_instantiate(plugin_, o.sampleRate, featurePointers_.data());
    if (instance_ == nullptr) {
        error = "the plug-in did not instantiate";
        return false;
    }
    // One slot for each port of whatever kind, so a port index is the subscript directly. The
    // vector must keep its size while the instance lives, because ports are connected to its
    // elements.
    controls_.assign(ports_.size(), 0.0f);
    for (const PortDescription& p : ports_)
        if (p.kind == PortKind::controlInput)
            controls_[p.index] = std::isnan(p.defaultValue) ? 0 : p.defaultValue;
    audio_.assign(audioOutputs_.size(), {});
    atoms_.clear();
    atomInputs_.clear();
    atomOutputs_.clear();
    audioInputs_.clear();
    for (const PortDescription& p : ports_) {
        if (p.kind == PortKind::atomInput || p.kind == PortKind::atomOutput) {
            (p.kind == PortKind::atomInput ? atomInputs_ : atomOutputs_)
                .push_back(static_cast<std::uint32_t>(atoms_.size()));
            // 65536 / 8 = 8192 words of 64 bits, which give the buffer the 8-byte alignment that
            // atoms need.
            atoms_.emplace_back(kAtomBufferBytes / 8, 0);
        }
    }
    blockCapacity_ = 0;
    // atom counts up in the same port order as the loop that filled atoms_, so each atom port
    // meets its own buffer. Audio ports get no address here; they are connected further down.
    std::size_t atom = 0, audio = 0;
    for (const PortDescription& p : ports_) {
        void* data = nullptr;
        switch (p.kind) {
            case PortKind::controlInput:
            case PortKind::controlOutput:
                data = &controls_[p.index];
                break;
            case PortKind::atomInput:
            case PortKind::atomOutput:
                data = atoms_[atom++].data();
                break;
            case PortKind::audioOutput:
                ++audio;
                break;
            default:
                break;
        }
        if (data != nullptr) lilv_instance_connect_port(instance_, p.index, data);
    }
    (void)audio;
    // Gives the atom inputs a valid empty sequence, so a first run without events reads a proper
    // header.
    clearEvents();
    // At least one frame, so every audio port has a real address even when both lengths are 0.
    // With 512 and 512 the buffers hold 512 frames; with 0 and 0 they hold 1, and run enlarges
    // them on demand.
    const std::size_t first =
        static_cast<std::size_t>(std::max<std::int32_t>({o.maxBlock, o.nominalBlock, 1}));
    // Audio buffers and their connections.
    blockCapacity_ = 0;
    std::size_t need = first;
    audioInputs_.assign(0, {});
    for (auto& buffer : audio_) buffer.assign(need, 0.0f);
    std::size_t k = 0;
    for (const PortDescription& p : ports_) {
        if (p.kind == PortKind::audioOutput)
            lilv_instance_connect_port(instance_, p.index, audio_[k++].data());
        if (p.kind == PortKind::audioInput) {
            // Growing audioInputs_ moves the inner vectors but not their storage, so the addresses
            // connected in earlier rounds still hold.
            audioInputs_.emplace_back(need, 0.0f);
            lilv_instance_connect_port(instance_, p.index, audioInputs_.back().data());
        }
    }
    blockCapacity_ = need;
    return true;
}

void Lv2Plugin::activate() {
    // LV2 wants activate and deactivate in pairs; active_ makes a repeated call do nothing and
    // tells the destructor whether a deactivate is still due.
    if (instance_ == nullptr || active_) return;
    lilv_instance_activate(instance_);
    active_ = true;
}

void Lv2Plugin::deactivate() {
    if (instance_ == nullptr || !active_) return;
    lilv_instance_deactivate(instance_);
    active_ = false;
}

bool Lv2Plugin::applyPreset(std::size_t preset) {
    if (preset >= presets_.size()) return false;
    LilvNode* node = lilv_new_uri(world_, presets_[preset].uri.c_str());
    // Reads the preset from the world, where describe has loaded it. Restoring sends its port
    // values through setPortValue into controls_, so instantiate must have run; inputs that the
    // preset does not list keep their present values.
    LilvState* state = lilv_state_new_from_world(world_, urids_.mapFeature(), node);
    lilv_node_free(node);
    if (state == nullptr) return false;
    // As hosts apply a preset: the plug-in's state (when it has one), then the ports.
    lilv_state_restore(state, instance_, setPortValue, this, 0, featurePointers_.data());
    lilv_state_free(state);
    return true;
}

void Lv2Plugin::clearEvents() {
    const LV2_URID sequence = urids_.map(LV2_ATOM__Sequence);
    for (std::uint32_t a : atomInputs_) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[a].data());
        seq->atom.type = sequence;
        // An atom's size leaves out its own header, so an empty sequence has the size of its body
        // struct alone, 8 bytes. Appending an event adds to this number.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
}

bool Lv2Plugin::addMidiEvent(std::uint32_t frame, const std::uint8_t* bytes, std::uint32_t size) {
    // Events go to the first atom input only. They are appended, not sorted, so the caller must
    // add them in frame order.
    if (atomInputs_.empty()) return false;
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[atomInputs_[0]].data());
    // The limit for the sequence's atom.size, which excludes the 8-byte header: 65528. A 3-byte
    // message takes 16 + 3 = 19 bytes, padded to 24, so (65528 - 8) / 24 = 2730 of them fit before
    // the append returns null.
    const std::uint32_t capacity = kAtomBufferBytes - sizeof(LV2_Atom);
    // The append copies header and body as one stretch of memory, so the bytes must follow the
    // header directly. The array limits a message to 8 bytes; longer ones are refused.
    struct {
        LV2_Atom_Event header;
        std::uint8_t data[8];
    } event{};
    if (size > sizeof event.data) return false;
    event.header.time.frames = frame;
    event.header.body.type = urids_.map(LV2_MIDI__MidiEvent);
    event.header.body.size = size;
    std::memcpy(event.data, bytes, size);
    return lv2_atom_sequence_append_event(seq, capacity, &event.header) != nullptr;
}

void Lv2Plugin::run(std::uint32_t frames) {
    // A block longer than the buffers reallocates them, so every audio port must be connected
    // again, and pointers from an earlier audioOutput call no longer hold.
    if (frames > blockCapacity_) {
        blockCapacity_ = frames;
        std::size_t k = 0;
        for (auto& buffer : audio_) buffer.assign(frames, 0.0f);
        for (auto& buffer : audioInputs_) buffer.assign(frames, 0.0f);
        std::size_t in = 0;
        for (const PortDescription& p : ports_) {
            if (p.kind == PortKind::audioOutput)
                lilv_instance_connect_port(instance_, p.index, audio_[k++].data());
            if (p.kind == PortKind::audioInput)
                lilv_instance_connect_port(instance_, p.index, audioInputs_[in++].data());
        }
    }
    // By LV2 convention an output atom port enters run as a Chunk whose size is the room
    // available, here 65528 bytes; the plug-in overwrites this header with its own sequence.
    const LV2_URID chunk = urids_.map(LV2_ATOM__Chunk);
    for (std::uint32_t a : atomOutputs_) {
        auto* out = reinterpret_cast<LV2_Atom*>(atoms_[a].data());
        out->type = chunk;
        out->size = kAtomBufferBytes - sizeof(LV2_Atom);
    }
    lilv_instance_run(instance_, frames);
    // Events count for one run only. Clearing them here leaves the inputs ready for the next
    // block; the atom outputs are not touched and can still be read.
    clearEvents();
}

const LV2_Atom_Sequence* Lv2Plugin::atomOutput() const {
    // Points into the buffer of the first atom output, which the next run overwrites. If the
    // plug-in wrote nothing, the type is still Chunk, so check it before reading events.
    return atomOutputs_.empty() ? nullptr
                                : reinterpret_cast<const LV2_Atom_Sequence*>(atoms_[atomOutputs_[0]].data());
}

}  // namespace host::lv2
