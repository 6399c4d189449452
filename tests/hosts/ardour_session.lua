-- Ardour's Lua session tool builds the test session, or reopens it and saves
-- it again:
--   ardour7-lua ardour_session.lua create DIR NAME [lv2]
--   ardour7-lua ardour_session.lua reopen DIR NAME [lv2]
--   ardour7-lua ardour_session.lua roll DIR NAME [lv2]   (plays past 5 s, then saves)
-- Ardour finds the Linux VST only through its scanner's cache of the folders
-- in its Linux VST search path (plugin-path-lxvst in the caller's
-- configuration), the LV2 bundle through LV2_PATH.
-- Every problem ends the tool with a "FAIL:" line and exit status 1. Both
-- modes print every parameter's value as "parameter INDEX VALUE" lines, for
-- the caller to compare.

local mode, dir, name, format = arg[1], arg[2], arg[3], arg[4]
local rate = 48000
local plugin_name = "Varnoxel"
local lv2 = format == "lv2"
-- Lower manual 1' drawbar, pulled out before saving: a value the saved
-- session must hand back to the plug-in (heard as the lower note's 8th
-- harmonic). The VST's value is 0..1, the LV2 port's the drawbar position.
local marker_parameter, marker_value = 28, lv2 and 8.0 or 1.0

local function fail(message)
  print("FAIL: " .. message)
  os.exit(1)
end

local function instrument_of(route)
  local proc = route:the_instrument()
  if proc:isnil() then
    fail(plugin_name .. " is not on track " .. route:name()
      .. " (a plug-in outside Ardour's Linux VST search path is left out without an error)")
  end
  local plugin = proc:to_insert():plugin(0)
  if plugin:name() ~= plugin_name then fail("the track's instrument is " .. plugin:name()) end
  -- Ardour counts every port of an LV2 plug-in (74 controls, MIDI, four
  -- audio outputs and notify); its parameter numbers are the controls'.
  local expected = lv2 and 80 or 74
  if plugin:parameter_count() ~= expected then
    fail(plugin_name .. " has " .. plugin:parameter_count() .. " parameters in Ardour, expected " .. expected)
  end
  return proc
end

-- Nine significant digits tell any two single-precision values apart.
local function print_parameters(proc)
  for index = 0, 73 do
    print(string.format("parameter %d %.9g", index, ARDOUR.LuaAPI.get_processor_param(proc, index)))
  end
end

-- The performance, in beats at Ardour's default 120 beats per minute (half a
-- second each): a chord on the upper manual (channel 1), a note on the lower
-- manual (2) and one on the pedals (3), all held for twelve beats; the upper
-- 4' drawbar pulled out by its controller at beat 4 and program 3 at beat 8.
local function write_performance(track)
  local ticks = 1920  -- Ardour's ticks per beat
  if Temporal.timepos_t.from_ticks(4 * ticks):samples() ~= 2 * rate then
    fail("beat 4 is not at 2 s: the session's tempo is not 120 beats per minute")
  end
  -- The Lua interface makes no MIDI source of its own; bouncing a stretch of
  -- the still empty track gives an empty MIDI region with its file.
  local region = track:bounce_range(0, 8 * rate, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(),
    false, "performance", false)
  if region:isnil() then fail("bouncing the empty track gave no region") end
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
  local midi = region:to_midiregion()
  local notes = midi:model():new_note_diff_command("performance")
  local function note(channel, key)
    notes:add(ARDOUR.LuaAPI.new_noteptr(channel, Temporal.Beats(0, 0), Temporal.Beats(12, 0), key, 100))
  end
  for _, key in ipairs({72, 76, 79}) do note(0, key) end
  note(1, 54)
  note(2, 36)
  midi:model():apply_command(Session, notes)
  local drawbar = midi:control(Evoral.Parameter(ARDOUR.AutomationType.MidiCCAutomation, 0, 15), true)
  drawbar:list():add(Temporal.timepos_t.from_ticks(4 * ticks), 127, false, false)
  local program = midi:control(Evoral.Parameter(ARDOUR.AutomationType.MidiPgmChangeAutomation, 0, 0), true)
  program:list():add(Temporal.timepos_t.from_ticks(8 * ticks), 3, false, false)
  -- Exported is the session range, which the Lua interface cannot make:
  -- a range marker is added here and made the session range in the file.
  Session:locations():add_range(Temporal.timepos_t(0), Temporal.timepos_t(8 * rate))
end

local function make_range_the_session_range(file)
  local f = assert(io.open(file))
  local xml = f:read("a")
  f:close()
  local count
  xml, count = xml:gsub('name="range1"([^>]*)flags="IsRangeMarker"', 'name="session"%1flags="IsSessionRange"')
  if count ~= 1 then fail("no range marker in " .. file) end
  f = assert(io.open(file, "w"))
  f:write(xml)
  f:close()
end

-- In a new session: the track with the plug-in, a parameter set, the performance.
local function build()
  local info = ARDOUR.LuaAPI.new_plugin_info(plugin_name, lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.LXVST)
  if info:isnil() then
    fail("Ardour knows no " .. (lv2 and "LV2 plug-in" or "Linux VST") .. " named " .. plugin_name
      .. " (not scanned, or not in the search path)")
  end
  local presets = 0
  for _ in info:get_presets(false):iter() do presets = presets + 1 end
  if presets ~= 32 then fail(plugin_name .. " lists " .. presets .. " programs in Ardour, expected 32") end
  -- Strict I/O would keep only the first two of the four outputs, the manuals;
  -- without it the track has all four, and Ardour connects 1 and 3 to the
  -- master's left input, 2 and 4 to its right.
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Organ",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if tracks:size() ~= 1 then fail("no MIDI track was made") end
  local track = tracks:front()
  if track:n_outputs():n_audio() ~= 4 then
    fail("the track has " .. track:n_outputs():n_audio() .. " audio outputs, expected the plug-in's 4")
  end
  local proc = instrument_of(track)
  if not ARDOUR.LuaAPI.set_processor_param(proc, marker_parameter, marker_value) then
    fail("cannot set parameter " .. marker_parameter)
  end
  write_performance(track)
  print_parameters(proc)
end

-- In the reopened session: the plug-in, its parameter and the range are back.
local function verify()
  local track = Session:route_by_name("Organ")
  if track:isnil() then fail("the reopened session has no track Organ") end
  local proc = instrument_of(track)
  local value = ARDOUR.LuaAPI.get_processor_param(proc, marker_parameter)
  if value ~= marker_value then
    fail("parameter " .. marker_parameter .. " is " .. tostring(value) .. " after reopening, was set to " .. marker_value)
  end
  local range = Session:locations():session_range_location()
  if range == nil or range:_end():samples() ~= 8 * rate then fail("the reopened session lost its range") end
  print_parameters(proc)
end

-- Lua's references to tracks and plug-ins must be gone before the session
-- closes: one collected later destroys its track after the engine and
-- crashes the tool on its way out.
local function save_and_close()
  collectgarbage()
  Session:save_state("", false, false, false, false, false)
  close_session()
end

-- Polls the condition every 50 ms for up to `seconds`; fails naming what
-- was awaited.
local function wait_for(condition, seconds, what)
  for _ = 1, seconds * 20 do
    if condition() then return end
    ARDOUR.LuaAPI.usleep(50000)
  end
  fail("waited " .. seconds .. " s for " .. what .. "; the transport is at " .. Session:transport_sample())
end

AudioEngine:set_backend("None (Dummy)", "", "")

if mode == "create" then
  if not create_session(dir, name, rate) then fail("cannot create a session in " .. dir) end
  build()
  save_and_close()
  make_range_the_session_range(dir .. "/" .. name .. ".ardour")
elseif mode == "roll" then
  -- Past the controller (2 s) and the program change (4 s): what the organ
  -- moved itself is in the plug-in's state, not in Ardour's controls.
  if not load_session(dir, name) then fail("cannot open the session " .. dir .. "/" .. name) end
  -- The transport moves with the engine's cycles, which a busy machine
  -- runs late: each step waits for where the transport is, not for a time.
  Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  wait_for(function() return Session:transport_sample() == 0 end, 10, "the transport at 0")
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  wait_for(function() return Session:transport_sample() >= 5 * rate end, 80,
    "the transport past 5 s (the program change is at 4 s)")
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  wait_for(function() return not Session:transport_rolling() end, 10, "the transport stopped")
  save_and_close()
elseif mode == "reopen" then
  if not load_session(dir, name) then fail("cannot open the session " .. dir .. "/" .. name) end
  verify()
  save_and_close()
else
  fail("usage: ardour7-lua ardour_session.lua create|reopen|roll DIR NAME [lv2]")
end
print("ardour_session: " .. mode .. " done")
