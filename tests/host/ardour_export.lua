-- Run by ardour7-lua, once per pass and plug-in kind, so that no run exports more than twice
-- (Ardour's session tool does not survive many exports in one process). The dummy backend's
-- inputs carry impulses. The pass "create" makes a session with two tracks on those inputs:
-- "wet" holds the plug-in with the given "Mode" and Dry/Wet 0, "dry" holds nothing; the first
-- channel of "wet" goes to the master's left input and that of "dry" to its right, so the
-- export shows the plug-in's output beside the input it had, aligned as Ardour's latency
-- compensation aligns them. The pass "reopen" opens that session and
-- exports it again, twice. The session is saved before "Mode" is set and the export runs. It prints "key: value" lines and checks nothing itself.
-- Both tracks play what they recorded of that input, in the same place.
-- Arguments: the pass, the session folder, the plug-in kind ("VST3", "LXVST"), the "Mode"
-- value, the export preset's id, the export's length in samples.
io.stdout:setvbuf("no")

local pass, folder, kind, mode, preset, length = arg[1], arg[2], arg[3], tonumber(arg[4]), arg[5], tonumber(arg[6])
local name = "ombrivox"

-- One write a line: print writes the text and its newline apart, and Ardour's own threads
-- write to the same unbuffered stream, so a line of theirs could land between the two.
local function say(key, value) io.write(key .. ": " .. tostring(value) .. "\n") end

local function route(session, wanted)
  for r in session:get_routes():iter() do
    if r:name() == wanted then return r end
  end
  return nil
end

-- The control inputs of the route's first plug-in by label, as Ardour's parameter calls count them.
local function controls(track)
  local proc = track:nth_plugin(0)
  if proc:isnil() or proc:to_insert():isnil() then return nil, {} end
  local plug = proc:to_insert():plugin(0)
  local index, n = {}, 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(j) and plug:parameter_is_input(j) then
      index[plug:parameter_label(j)] = n
      n = n + 1
    end
  end
  return proc, index
end

local function latency(proc)
  local ok, value = pcall(function() return proc:signal_latency() end)
  if ok and value ~= nil then return value end
  return "unknown"
end

-- Both inputs of the route take the backend's first input, and only the first channel of
-- the route reaches the master, at its input `channel`.
local function feed(session, track, channel)
  local input = track:input()
  input:disconnect_all(nil)
  for c = 0, 1 do
    if input:connect(input:audio(c), "system:capture_1", nil) ~= 0 then return false end
  end
  local out = track:output()
  out:disconnect_all(nil)
  local master = session:master_out():input():audio(channel):name()
  if out:connect(out:audio(0), master, nil) ~= 0 then return false end
  return out:audio(0):connected_to(master) and not out:audio(1):connected()
end

-- Into the folder `into`, as "export.wav" (the tool keeps its own file name).
local function export(session, into)
  local e = session:simple_export()
  if not e:set_preset(preset) then return "no preset" end
  e:set_folder(into)
  e:set_range(0, length)
  if not e:check_outputs() then return "no outputs" end
  return e:run_export()
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if backend:isnil() then say("engine", "no dummy backend") quit() end
backend:set_device_name("Impulses")
if AudioEngine:start(false) ~= 0 then say("engine", "did not start") quit() end
say("engine", "running")

local session
if pass == "create" then
  session = create_session(folder, name, 48000)
  if session == nil then say("session", "not created") quit() end
  local made = {}
  for _, track in ipairs({"wet", "dry"}) do
    made[track] = session:new_audio_track(2, 2, nil, 1, track, -1, ARDOUR.TrackMode.Normal, true):front()
  end
  say("inputs", feed(session, made.wet, 0) and feed(session, made.dry, 1))
  -- Both tracks record the same input, a little longer than the export. The roll is watched
  -- by the position it reached, so a slow machine only takes longer.
  for _, track in pairs(made) do
    track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
  end
  session:maybe_enable_record(false)
  -- A roll asked for while the new session still settles can be lost: it is asked again.
  local waited = 0
  while session:transport_sample() < length + 48000 and waited < 800 do
    if waited % 10 == 0 and not session:transport_rolling() then
      session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    end
    sleep(0.05)
    waited = waited + 1
  end
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  while session:transport_rolling() and waited < 1000 do
    sleep(0.05)
    waited = waited + 1
  end
  session:disable_record(false, false)
  for _, track in pairs(made) do
    track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
  end
  -- The takes become regions once the disk thread has written them, after the stop.
  local function taken()
    return made.wet:playlist():n_regions() > 0 and made.dry:playlist():n_regions() > 0
  end
  while not taken() and waited < 1100 do
    sleep(0.05)
    waited = waited + 1
  end
  say("recorded", taken())
  session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  local proc = ARDOUR.LuaAPI.new_plugin(session, "Ombrivox", ARDOUR.PluginType[kind], "")
  say("found", not proc:isnil())
  if proc:isnil() then quit() end
  say("inserted", made.wet:add_processor_by_index(proc, 0, nil, true) == 0)
  local p, index = controls(made.wet)
  say("dry set", index["Dry/Wet"] ~= nil and ARDOUR.LuaAPI.set_processor_param(p, index["Dry/Wet"], 0))
  -- Routed again once the recording is over: Ardour connects a new track's outputs to the
  -- master from a thread of its own, which may come after the first routing.
  say("fed", feed(session, made.wet, 0) and feed(session, made.dry, 1))
  -- Now and then, on a loaded machine, the tool records the two tracks differently (a take
  -- that misses an impulse, or a second empty region over the first): what the playlists
  -- hold by now is said.
  say("regions", made.wet:playlist():n_regions() .. " " .. made.dry:playlist():n_regions())
  -- Saved before the export: the session tool's heap may not outlive one.
  say("saved", session:save_state("", false, false, false) == 0)
else
  session = load_session(folder, name)
  if session == nil then say("session", "not reopened") quit() end
end
say("session", "open")

local wet = route(session, "wet")
if wet == nil then say("wet", "missing") quit() end
local p, index = controls(wet)
if p == nil then say("plug-in", "missing") quit() end
-- "Mode" is set after the save, in both passes, as a user sets it in a session: Ardour queues
-- the change for the plug-in's next block and makes no other call, so the new latency must
-- reach Ardour from the plug-in's own threads (a state save or a read would tell it too).
say("mode set", index["Mode"] ~= nil and ARDOUR.LuaAPI.set_processor_param(p, index["Mode"], mode))
-- The values are read back only after the export: a host that never reads them (Ardour
-- queues a change for the plug-in's next block) must still get the latency the new mode has,
-- and a read would make Ardour hand the value to the plug-in's controller again. The engine
-- runs a second first, as a user's session does between a change and an export.
sleep(1.0)
-- What Ardour holds as the plug-in's latency, read before the export. The session takes a
-- latency the plug-in reports into its compensation on a later cycle: the export waits for it,
-- watched by what the session holds, so a slow machine only takes longer.
say("latency", latency(p))
local waited = 0
while session:worst_route_latency() < latency(p) and waited < 200 do
  sleep(0.05)
  waited = waited + 1
end
say("compensated", session:worst_route_latency())
say("exported", export(session, folder .. "/" .. pass))
-- The reopened session exports a second time: Ardour flushes every insert between exports
-- (deactivates and activates it), and the second file must equal the first.
if pass == "reopen" then say("exported again", export(session, folder .. "/" .. pass .. "-again")) end
for _, label in ipairs({"Mode", "Dry/Wet"}) do
  say(label, index[label] and string.format("%.4f", ARDOUR.LuaAPI.get_processor_param(p, index[label], true)))
end
close_session()
say("closed", true)
