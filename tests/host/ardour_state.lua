-- Run by ardour7-lua, twice over one session on the dummy backend. The pass "create" puts the
-- plug-in of each kind on a track of a new session and saves it; the pass "reopen" opens the
-- session again, prints the public parameters as the host shows them, saves and closes.
-- Between the passes the test puts a state chunk of its own into the saved session, so the
-- second save shows what the plug-in kept of it. It prints "key: value" lines and checks
-- nothing itself.
-- Arguments: the pass, the session folder, then the plug-in kinds ("VST3", "LXVST").
io.stdout:setvbuf("no")

local pass, folder, name = arg[1], arg[2], "ombrivox"
local kinds = {}
for i = 3, #arg do kinds[#kinds + 1] = arg[i] end

-- One write a line: print writes the text and its newline apart, and Ardour's own threads
-- write to the same unbuffered stream, so a line of theirs could land between the two.
local function say(key, value) io.write(key .. ": " .. tostring(value) .. "\n") end

-- Every control input of the route's first plug-in as "label=value", joined by "|".
local function shown(route)
  local proc = route:nth_plugin(0)
  if proc:isnil() or proc:to_insert():isnil() then return "no plug-in" end
  local plug = proc:to_insert():plugin(0)
  local out, n = {}, 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(j) and plug:parameter_is_input(j) then
      local v = ARDOUR.LuaAPI.get_processor_param(proc, n, true)
      out[#out + 1] = plug:parameter_label(j) .. "=" .. string.format("%.4f", v)
      n = n + 1
    end
  end
  return table.concat(out, "|")
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if backend:isnil() or AudioEngine:start(false) ~= 0 then say("engine", "not running") quit() end
say("engine", "running")

local session
if pass == "create" then
  session = create_session(folder, name, 48000)
  if session == nil then say("session", "not created") quit() end
  for _, kind in ipairs(kinds) do
    local proc = ARDOUR.LuaAPI.new_plugin(session, "Ombrivox", ARDOUR.PluginType[kind], "")
    if not proc:isnil() then
      local track = session:new_audio_track(2, 2, nil, 1, kind, -1, ARDOUR.TrackMode.Normal, true):front()
      say(kind .. " inserted", track:add_processor_by_index(proc, 0, nil, true) == 0)
    end
  end
else
  session = load_session(folder, name)
  if session == nil then say("session", "not reopened") quit() end
  for r in session:get_routes():iter() do
    for _, kind in ipairs(kinds) do
      if r:name() == kind then say(kind .. " reopened values", shown(r)) end
    end
  end
end
say("saved", session:save_state("", false, false, false) == 0)
close_session()
say("closed", true)
