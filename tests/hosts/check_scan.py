#!/usr/bin/python3
"""Checks what a host's plug-in scanner recorded for Varnoxel.

  check_scan.py ardour CACHE.v2i     Ardour's scanner cache (XML)
  check_scan.py qtractor LINES       Qtractor's scanner output, one line per plug-in
  check_scan.py muse CACHE.xml       MusE's scanner output (XML)

Each host keeps its own record of a VST 2 plug-in; each must show the name,
no audio inputs, four outputs, a MIDI input, an editor, and, where the host
records them, the 74 parameters and real-time use.
"""
import sys
import xml.etree.ElementTree as ET

NAME = "Varnoxel"
OUTPUTS = 4
PARAMETERS = 74


def ardour(path):
    # <VST2Cache><VST2Info name=... n_inputs=... has_editor=... .../></VST2Cache>
    infos = ET.parse(path).getroot().findall("VST2Info")
    if len(infos) != 1:
        return [f"{len(infos)} plug-ins in the cache, expected one"]
    a = infos[0].attrib
    return compare({
        "name": (a.get("name"), NAME),
        "audio inputs": (a.get("n_inputs"), "0"),
        "audio outputs": (a.get("n_outputs"), str(OUTPUTS)),
        "MIDI inputs": (a.get("n_midi_inputs"), "1"),
        "instrument": (a.get("is_instrument"), "1"),
        "editor": (a.get("has_editor"), "1"),
        "processReplacing": (a.get("can_process_replace"), "1"),
    })


def qtractor(path):
    # VST|name|audio ins:outs|MIDI ins:outs|control ins:outs|flags|file|index|unique id
    lines = [line.split("|") for line in open(path).read().splitlines() if line.strip()]
    if len(lines) != 1 or len(lines[0]) != 9 or lines[0][0] != "VST":
        return [f"expected one VST line, got {lines!r}"]
    fields = lines[0]
    flags = fields[5].split(",")
    return compare({
        "name": (fields[1], NAME),
        "audio inputs:outputs": (fields[2], f"0:{OUTPUTS}"),
        "MIDI inputs": (fields[3].split(":")[0], "1"),
        "parameters": (fields[4].split(":")[0], str(PARAMETERS)),
        "editor (GUI)": ("GUI" in flags, True),
        "real-time (RT)": ("RT" in flags, True),
    })


# MusE's record: pluginFlags bit 1 an editor (from the VST flag), class bit 2 an
# instrument, vstPluginFlags bits 8 and 16 its answers to receiveVstEvents and
# receiveVstMidiEvent. MusE sets its real-time bits only from LADSPA data, so
# its record of a VST 2 plug-in has none to check.
def muse(path):
    plugins = ET.parse(path).getroot().findall("plugin")
    if len(plugins) != 1:
        return [f"{len(plugins)} plug-ins in the scan, expected one"]
    p = plugins[0]

    def number(tag):
        return int(p.findtext(tag, "0"))  # MusE leaves out fields that are 0

    return compare({
        "type (Linux VST)": (number("type"), 16),
        "name": (p.findtext("name"), NAME),
        "audio inputs": (number("inports"), 0),
        "audio outputs": (number("outports"), OUTPUTS),
        "parameters": (number("ctlInports"), PARAMETERS),
        "editor": (number("pluginFlags") & 1, 1),
        "instrument": (number("class") & 2, 2),
        "receives VST MIDI events": (number("vstPluginFlags") & 0x18, 0x18),
    })


def compare(fields):
    return [f"{what}: {got!r}, expected {wanted!r}" for what, (got, wanted) in fields.items() if got != wanted]


def main(argv):
    hosts = {"ardour": ardour, "qtractor": qtractor, "muse": muse}
    if len(argv) != 3 or argv[1] not in hosts:
        print("usage: check_scan.py ardour|qtractor|muse FILE", file=sys.stderr)
        return 2
    try:
        problems = hosts[argv[1]](argv[2])
    except (OSError, ValueError, ET.ParseError) as error:
        problems = [str(error)]
    for problem in problems:
        print(f"    {argv[1]}'s scan of {NAME}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
