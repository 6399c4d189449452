#!/usr/bin/python3
"""Checks what a host's plug-in scanner recorded for the organ or the cabinet.

  check_scan.py ardour CACHE.v2i [organ|rotary]    Ardour's scanner cache (XML)
  check_scan.py qtractor LINES [organ|rotary]      Qtractor's scanner output, one line per plug-in
  check_scan.py muse CACHE.xml [organ|rotary]      MusE's scanner output (XML)

Each host keeps its own record of a VST 2 plug-in; each must show the name,
the audio inputs and outputs, a MIDI input, an editor, whether it is an
instrument or an effect, and, where the host records them, the parameters
and real-time use. The organ is the default.
"""
import sys
import xml.etree.ElementTree as ET

# The organ: an instrument with no audio inputs and four outputs (manuals and
# pedals); the cabinet: a stereo effect that takes MIDI for its speed switch.
PLUGINS = {
    "organ": {"name": "Varnoxel", "inputs": 0, "outputs": 4, "parameters": 74, "instrument": True},
    "rotary": {"name": "Varnoxel Rotary", "inputs": 2, "outputs": 2, "parameters": 21, "instrument": False},
}


def ardour(path, plugin):
    # <VST2Cache><VST2Info name=... n_inputs=... has_editor=... .../></VST2Cache>
    infos = ET.parse(path).getroot().findall("VST2Info")
    if len(infos) != 1:
        return [f"{len(infos)} plug-ins in the cache, expected one"]
    a = infos[0].attrib
    instrument = plugin["instrument"]
    return compare({
        "name": (a.get("name"), plugin["name"]),
        "audio inputs": (a.get("n_inputs"), str(plugin["inputs"])),
        "audio outputs": (a.get("n_outputs"), str(plugin["outputs"])),
        "MIDI inputs": (a.get("n_midi_inputs"), "1"),
        "instrument": (a.get("is_instrument"), "1" if instrument else "0"),
        "category": (a.get("category"), "Instrument" if instrument else "Effect"),
        "editor": (a.get("has_editor"), "1"),
        "processReplacing": (a.get("can_process_replace"), "1"),
    })


def qtractor(path, plugin):
    # VST|name|audio ins:outs|MIDI ins:outs|control ins:outs|flags|file|index|unique id
    lines = [line.split("|") for line in open(path).read().splitlines() if line.strip()]
    if len(lines) != 1 or len(lines[0]) != 9 or lines[0][0] != "VST":
        return [f"expected one VST line, got {lines!r}"]
    fields = lines[0]
    flags = fields[5].split(",")
    return compare({
        "name": (fields[1], plugin["name"]),
        "audio inputs:outputs": (fields[2], f"{plugin['inputs']}:{plugin['outputs']}"),
        "MIDI inputs": (fields[3].split(":")[0], "1"),
        "parameters": (fields[4].split(":")[0], str(plugin["parameters"])),
        "editor (GUI)": ("GUI" in flags, True),
        "real-time (RT)": ("RT" in flags, True),
    })


# MusE's record: pluginFlags bit 1 an editor (from the VST flag), class bit 2 an
# instrument, vstPluginFlags bits 8 and 16 its answers to receiveVstEvents and
# receiveVstMidiEvent. MusE gives every VST 2 plug-in that takes MIDI class 3
# (effect and instrument), the organ as the cabinet, so only the audio inputs
# tell them apart there. MusE sets its real-time bits only from LADSPA data, so
# its record of a VST 2 plug-in has none to check.
def muse(path, plugin):
    plugins = ET.parse(path).getroot().findall("plugin")
    if len(plugins) != 1:
        return [f"{len(plugins)} plug-ins in the scan, expected one"]
    p = plugins[0]

    def number(tag):
        return int(p.findtext(tag, "0"))  # MusE leaves out fields that are 0

    return compare({
        "type (Linux VST)": (number("type"), 16),
        "name": (p.findtext("name"), plugin["name"]),
        "audio inputs": (number("inports"), plugin["inputs"]),
        "audio outputs": (number("outports"), plugin["outputs"]),
        "parameters": (number("ctlInports"), plugin["parameters"]),
        "editor": (number("pluginFlags") & 1, 1),
        "class 2 (instrument, or takes MIDI)": (number("class") & 2, 2),
        "receives VST MIDI events": (number("vstPluginFlags") & 0x18, 0x18),
    })


def compare(fields):
    return [f"{what}: {got!r}, expected {wanted!r}" for what, (got, wanted) in fields.items() if got != wanted]


def main(argv):
    hosts = {"ardour": ardour, "qtractor": qtractor, "muse": muse}
    which = argv[3] if len(argv) == 4 else "organ"
    if len(argv) not in (3, 4) or argv[1] not in hosts or which not in PLUGINS:
        print("usage: check_scan.py ardour|qtractor|muse FILE [organ|rotary]", file=sys.stderr)
        return 2
    plugin = PLUGINS[which]
    try:
        problems = hosts[argv[1]](argv[2], plugin)
    except (OSError, ValueError, ET.ParseError) as error:
        problems = [str(error)]
    for problem in problems:
        print(f"    {argv[1]}'s scan of {plugin['name']}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
