-- kosm_lib: GPU monitoring for the demo scenes, run by zx_framework from the
-- data library. It drives the GPU-monitor plug-in (GpuMonitorKOSM) through
-- the host and keeps a short history of every GPU's temperature and load.

kosm = kosm or {}

local HISTORY = 120  -- samples kept per GPU for the temperature graph

local function new_history()
  local h = {}
  for i = 1, HISTORY do h[i] = 0 end
  return h
end

-- Starts monitoring; the plug-in polls on its own thread every interval_ms.
function kosm.start(interval_ms)
  local plugin = lumora_plugin.get("GpuMonitorKOSM")
  if plugin == nil then return nil end
  lumora_plugin.call(plugin, "initialize")
  local m = {
    plugin = plugin,
    interval = (interval_ms or 1000) / 1000.0,
    since_update = 0.0,
    gpus = {},
  }
  local count = lumora_plugin.call(plugin, "get_num_gpus") or 0
  for i = 0, count - 1 do
    m.gpus[#m.gpus + 1] = {
      index = i,
      name = lumora_plugin.call(plugin, "get_gpu_name", i) or "GPU",
      temperature = 0, load = 0, core_clock = 0, mem_clock = 0,
      temperatures = new_history(), next = 1,
    }
  end
  lumora_plugin.call(plugin, "start_polling_thread", interval_ms or 1000)
  return m
end

local function sample(m, gpu)
  gpu.temperature = lumora_plugin.call(m.plugin, "get_gpu_temperature", gpu.index) or 0
  gpu.load = lumora_plugin.call(m.plugin, "get_gpu_usage", gpu.index) or 0
  gpu.core_clock = lumora_plugin.call(m.plugin, "get_gpu_core_clock", gpu.index) or 0
  gpu.mem_clock = lumora_plugin.call(m.plugin, "get_gpu_mem_clock", gpu.index) or 0
  gpu.temperatures[gpu.next] = gpu.temperature
  gpu.next = gpu.next % HISTORY + 1
end

-- Reads the latest values once per interval.
function kosm.update(m, dt)
  m.since_update = m.since_update + dt
  if m.since_update < m.interval then return end
  m.since_update = 0.0
  for _, gpu in ipairs(m.gpus) do sample(m, gpu) end
end

-- One text line per GPU for the scene's on-screen information.
function kosm.describe(m)
  local lines = {}
  for _, gpu in ipairs(m.gpus) do
    lines[#lines + 1] = string.format("GPU %d: %s - %d C - %d%% - core %d MHz - mem %d MHz",
      gpu.index + 1, gpu.name, gpu.temperature, gpu.load, gpu.core_clock, gpu.mem_clock)
  end
  return lines
end

-- The hottest temperature in a GPU's history, for graph scaling.
function kosm.peak_temperature(gpu)
  local peak = 0
  for _, t in ipairs(gpu.temperatures) do
    if t > peak then peak = t end
  end
  return peak
end

function kosm.draw_graph(m, x, y, w, h)
  for _, gpu in ipairs(m.gpus) do
    lumora_plugin.call(m.plugin, "draw_temperature_graph", gpu.index, x, y, w, h)
    y = y + h + 4
  end
end

function kosm.stop(m)
  lumora_plugin.call(m.plugin, "stop_polling_thread")
  lumora_plugin.call(m.plugin, "cleanup_overlay")
  lumora_plugin.call(m.plugin, "terminate")
end
