-- Run by ardour7-lua: puts the plug-in on stereo tracks of a new session on the dummy
-- backend (its inputs carry a sine), sets parameters through Ardour, plays, saves, closes,
-- reopens and reads the parameters back. It prints "key: value" lines for the test to judge
-- and checks nothing itself, so that one run reports every fault it meets.
-- Arguments: the session folder, then one or more plug-in kinds ("VST3", "LXVST").
io.stdout:setvbuf("no")

local folder = arg[1]
local name = "ombrivox"
local kinds = {}
for i = 2, #arg do kinds[#kinds + 1] = arg[i] end

-- One write a line: print writes the text and its newline apart, and Ardour's own threads
-- write to the same unbuffered stream, so a line of theirs could land between the two.
local function say(key, value) io.write(key .. ": " .. tostring(value) .. "\n") end

-- The control inputs of the track's first plug-in: their names, and the index that
-- Ardour's parameter calls take.
local function controls(track)
  local proc = track:nth_plugin(0)
  if proc:isnil() or proc:to_insert():isnil() then return nil, {} end
  local plug = proc:to_insert():plugin(0)
  local names, index = {}, {}
  local n = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(j) and plug:parameter_is_input(j) then
      names[#names + 1] = plug:parameter_label(j)
      index[plug:parameter_label(j)] = n
      n = n + 1
    end
  end
  return proc, names, index
end

local function read(proc, index, label)
  if index[label] == nil then return "missing" end
  return string.format("%.4f", ARDOUR.LuaAPI.get_processor_param(proc, index[label], true))
end

local function set(proc, index, label, value)
  return index[label] ~= nil and ARDOUR.LuaAPI.set_processor_param(proc, index[label], value)
end

-- Every control input as "label=value", joined by "|".
local function values(proc, names, index)
  local shown = {}
  for _, label in ipairs(names) do shown[#shown + 1] = label .. "=" .. read(proc, index, label) end
  return table.concat(shown, "|")
end

-- Values away from the defaults for the parameters the test does not move otherwise ("Mode"
-- and "Out Gain" are), and the defaults they go back to before the reopened session plays.
local chosen = {{"A/B", 0.125, 0}, {"Dry/Wet", 0.875, 1}, {"Invert", 1, 0}, {"A Gain", 0.5625, 0.5},
                {"B Gain", 0.4375, 0.5}}

-- The loudest channel at the track's output over a short roll, in dB (post-fader peak).
local function level(track)
  track:peak_meter():reset_max()
  sleep(0.4)
  local loudest = -math.huge
  for c = 0, 1 do
    local v = track:peak_meter():meter_level(c, ARDOUR.MeterType.MeterMaxPeak)
    if v ~= v then return v end  -- NaN reaches the meter
    loudest = math.max(loudest, v)
  end
  return loudest
end

-- The plug-in's latency in samples as Ardour holds it for its compensation.
local function latency(proc)
  local ok, value = pcall(function() return proc:signal_latency() end)
  if ok and value ~= nil then return value end
  return "unknown"
end

local function find(session, kind)
  for r in session:get_routes():iter() do
    if r:name() == kind then return r end
  end
  return nil
end

-- Rolls the transport while `each` runs on every kind's track, then stops it.
local function roll(session, each)
  session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(0.3)
  say("rolling", session:transport_rolling())
  for _, kind in ipairs(kinds) do
    local track = find(session, kind)
    if track ~= nil then each(kind, track) end
  end
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep(0.2)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if backend:isnil() then say("engine", "no dummy backend") quit() end
backend:set_device_name("Sine Wave")
if AudioEngine:start(false) ~= 0 then say("engine", "did not start") quit() end
say("engine", "running")

local session = create_session(folder, name, 48000)
if session == nil then say("session", "not created") quit() end
say("session", "created")

for _, kind in ipairs(kinds) do
  local proc = ARDOUR.LuaAPI.new_plugin(session, "Ombrivox", ARDOUR.PluginType[kind], "")
  say(kind .. " found", not proc:isnil())
  if not proc:isnil() then
    local tracks = session:new_audio_track(2, 2, nil, 1, kind, -1, ARDOUR.TrackMode.Normal, true)
    local track = tracks:front()
    say(kind .. " inserted", track:add_processor_by_index(proc, 0, nil, true) == 0)
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                         PBD.GroupControlDisposition.NoGroup)
    local p, names, index = controls(track)
    if p ~= nil then
      say(kind .. " name", p:to_insert():plugin(0):name())
      say(kind .. " parameters", table.concat(names, "|"))
      say(kind .. " mode set", set(p, index, "Mode", 8 / 15))
      say(kind .. " mode", read(p, index, "Mode"))
      -- What Ardour reads of the plug-in's latency once the mode is set, before any roll.
      sleep(0.2)
      say(kind .. " latency", latency(p))
    end
  end
end

roll(session, function(kind, track)
  local p, _, index = controls(track)
  say(kind .. " level", string.format("%.2f", level(track)))
  set(p, index, "Out Gain", 0.0)
  sleep(0.1)
  say(kind .. " quiet level", string.format("%.2f", level(track)))
end)

-- The bypass is saved on: the VST3 plug-in's own switch, and for VST2, which has none,
-- Ardour's processor switch.
for _, kind in ipairs(kinds) do
  local track = find(session, kind)
  if track ~= nil then
    local p, names, index = controls(track)
    for _, c in ipairs(chosen) do set(p, index, c[1], c[2]) end
    if index["Bypass"] ~= nil then
      say(kind .. " bypass set", set(p, index, "Bypass", 1))
    else
      p:deactivate()
      say(kind .. " bypass set", not p:active())
    end
    sleep(0.1)
    say(kind .. " values", values(p, names, index))
  end
end

say("saved", session:save_state("", false, false, false) == 0)
close_session()

session = load_session(folder, name)
if session == nil then say("reopened", false) quit() end
say("reopened", true)
-- What the reopened plug-ins play shows that the values reached their processing too.
roll(session, function(kind, track)
  local p, names, index = controls(track)
  if p ~= nil then
    say(kind .. " reopened parameters", table.concat(names, "|"))
    say(kind .. " reopened mode", read(p, index, "Mode"))
    say(kind .. " reopened out gain", read(p, index, "Out Gain"))
    say(kind .. " reopened values", values(p, names, index))
    say(kind .. " reopened active", p:active())
    -- Out of bypass and with the chosen values back at their defaults, the plug-in plays
    -- what the reopened "Mode" and "Out Gain" make.
    for _, c in ipairs(chosen) do set(p, index, c[1], c[3]) end
    if index["Bypass"] ~= nil then set(p, index, "Bypass", 0) else p:activate() end
    sleep(0.3)
    -- Read once the processor is active again: Ardour counts no latency for one it has
    -- switched off.
    say(kind .. " reopened latency", latency(p))
    say(kind .. " reopened level", string.format("%.2f", level(track)))
  end
end)
close_session()
say("closed", true)
