-- zx_framework: the code every demo scene of the data library shares.
-- A scene's init script runs it from the data library by name, then calls
--   zx.init(app_code)      once, after its own resources are made
--   zx.frame_begin()       first thing of every frame
--   zx.frame_end()         last thing of every frame (texts, scanner, swap)
--   zx.resize()            from its resize script
--   zx.terminate()         from its cleanup script
-- Host objects are reached through the host's lumora_* tables.

zx = zx or {}

zx.APP_KOVA_TORVANE = 1
zx.APP_SCORVEX = 2

-- Per-edition look: data library, logo buffer, logo size and position,
-- title text and colours. Only the Torvane edition's buffers live in this
-- data library; Scorvex's logo key is not found here and the logo is skipped.
zx.editions = {
  [zx.APP_KOVA_TORVANE] = {
    data_lib = "torvane_data_x64.dll",
    logo_key = "texture_kova_logo",
    logo_w = 256, logo_h = 128, logo_x = 10, logo_y = 10,
    title = "KOVA Torvane X",
    title_color = {1.0, 0.29, 0.0, 1.0},
    text_color = {0.9, 0.9, 0.9, 1.0},
  },
  [zx.APP_SCORVEX] = {
    data_lib = "scorvex_data_x64.dll",
    logo_key = "texture_scorvex_logo",
    logo_w = 200, logo_h = 100, logo_x = 20, logo_y = 14,
    title = "Zentri Scorvex",
    title_color = {0.1, 0.8, 1.0, 1.0},
    text_color = {0.85, 0.95, 1.0, 1.0},
  },
}

zx.state = {
  initialized = false,
  app_code = zx.APP_KOVA_TORVANE,
  edition = nil,
  width = 800, height = 500,
  elapsed = 0.0, last_time = 0.0, dt = 0.0,
  frames = 0, fps = 0, fps_frames = 0, fps_time = 0.0,
  font = nil, logo_tex = nil, logo_quad = nil, logo_prog = nil,
  render_target = nil, rt_quad = nil, rt_prog = nil, use_render_target = false,
  scanner = nil, scanner_enabled = false, scan_interval = 1.0, last_scan = 0.0,
  artifacts = 0, artifacts_total = 0,
  gpu_monitor = nil, show_gpu_info = true,
}

local function clamp(v, lo, hi)
  if v < lo then return lo end
  if v > hi then return hi end
  return v
end

-- Reads one buffer of the edition's data library; nil when it has none.
function zx.get_buffer(key)
  local e = zx.state.edition
  if e == nil then return nil end
  local size = lumora_utils.data_lib_get_buffer_size(e.data_lib, key)
  if size == nil or size <= 0 then return nil end
  return lumora_utils.data_lib_get_buffer(e.data_lib, key), size
end

-- Runs a Lua buffer of the data library (the GPU-monitoring companion).
function zx.run_buffer(key)
  local code = zx.get_buffer(key)
  if code == nil then
    lumora_utils.trace("zx_framework: buffer " .. key .. " not found")
    return false
  end
  local chunk, err = load(code, key)
  if chunk == nil then
    lumora_utils.trace("zx_framework: " .. key .. ": " .. tostring(err))
    return false
  end
  chunk()
  return true
end

local function init_logo()
  local e = zx.state.edition
  local data, size = zx.get_buffer(e.logo_key)
  if data == nil then return end
  zx.state.logo_tex = lumora_texture.create_from_memory(data, size, false)
  zx.state.logo_quad = lumora_mesh.create_quad(e.logo_w, e.logo_h)
  zx.state.logo_prog = lumora_gpu_program.get("zx_textured_prog")
end

local function init_render_target()
  local s = zx.state
  s.render_target = lumora_render_target.create(s.width, s.height, 1, true)
  if s.render_target == nil then
    s.use_render_target = false
    return
  end
  s.rt_quad = lumora_mesh.create_quad(s.width, s.height)
  s.rt_prog = lumora_gpu_program.get("zx_textured_prog")
  s.use_render_target = true
end

local function init_scanner()
  local s = zx.state
  s.scanner = lumora_utils.artifact_scanner_create(s.width, s.height)
  s.scanner_enabled = lumora_utils.get_option_int("scanner_enabled", 0) == 1
  s.scan_interval = lumora_utils.get_option_int("scanner_polling_interval", 1000) / 1000.0
end

function zx.init(app_code)
  local s = zx.state
  s.app_code = app_code or zx.APP_KOVA_TORVANE
  s.edition = zx.editions[s.app_code] or zx.editions[zx.APP_KOVA_TORVANE]
  s.width, s.height = lumora_window.get_size()
  s.font = lumora_font.create("Arial", 14)
  init_logo()
  init_render_target()
  init_scanner()
  if zx.run_buffer("kosm_lib_lua") and kosm ~= nil then
    s.gpu_monitor = kosm.start(1000)
  end
  s.last_time = lumora_utils.get_time()
  s.initialized = true
end

function zx.frame_begin()
  local s = zx.state
  local now = lumora_utils.get_time()
  s.dt = clamp(now - s.last_time, 0.0, 0.25)
  s.last_time = now
  s.elapsed = s.elapsed + s.dt
  s.frames = s.frames + 1
  s.fps_frames = s.fps_frames + 1
  if s.elapsed - s.fps_time >= 1.0 then
    s.fps = s.fps_frames / (s.elapsed - s.fps_time)
    s.fps_frames = 0
    s.fps_time = s.elapsed
  end
  if s.use_render_target then
    lumora_render_target.bind(s.render_target)
  end
  lumora_renderer.set_viewport(0, 0, s.width, s.height)
  lumora_renderer.clear(0.0, 0.0, 0.0, 1.0)
  return s.elapsed, s.dt
end

local function scan_artifacts()
  local s = zx.state
  if not s.scanner_enabled or s.elapsed - s.last_scan < s.scan_interval then return end
  s.last_scan = s.elapsed
  s.artifacts = lumora_utils.artifact_scanner_scan(s.scanner, s.render_target)
  s.artifacts_total = s.artifacts_total + s.artifacts
end

local function present_render_target()
  local s = zx.state
  if not s.use_render_target then return end
  lumora_render_target.unbind(s.render_target)
  lumora_gpu_program.bind(s.rt_prog)
  lumora_render_target.bind_color_texture(s.render_target, 0, 0)
  lumora_mesh.render(s.rt_quad)
  lumora_gpu_program.unbind(s.rt_prog)
end

local function draw_logo()
  local s = zx.state
  if s.logo_tex == nil then return end
  local e = s.edition
  lumora_renderer.set_blending(true)
  lumora_gpu_program.bind(s.logo_prog)
  lumora_texture.bind(s.logo_tex, 0)
  lumora_mesh.set_position(s.logo_quad, e.logo_x - s.width / 2 + e.logo_w / 2, s.height / 2 - e.logo_y - e.logo_h / 2, 0)
  lumora_mesh.render(s.logo_quad)
  lumora_gpu_program.unbind(s.logo_prog)
  lumora_renderer.set_blending(false)
end

-- Text output: one line per call, top-left first.
function zx.print(line, text, color)
  local s = zx.state
  local c = color or s.edition.text_color
  lumora_font.print(s.font, 10, 20 + line * 16, c[1], c[2], c[3], c[4], text)
end

local function draw_texts()
  local s = zx.state
  local c = s.edition.title_color
  lumora_font.begin(s.font)
  zx.print(0, s.edition.title, c)
  zx.print(1, string.format("%.0f FPS - %.1f s", s.fps, s.elapsed))
  if s.scanner_enabled then
    zx.print(2, string.format("Artifacts: %d (total %d)", s.artifacts, s.artifacts_total))
  end
  if s.show_gpu_info and s.gpu_monitor ~= nil then
    local lines = kosm.describe(s.gpu_monitor)
    for i, text in ipairs(lines) do zx.print(3 + i, text) end
  end
  lumora_font.finish(s.font)
end

function zx.frame_end()
  present_render_target()
  scan_artifacts()
  draw_logo()
  draw_texts()
  if zx.state.gpu_monitor ~= nil then kosm.update(zx.state.gpu_monitor, zx.state.dt) end
  lumora_window.swap_buffers()
end

function zx.resize()
  local s = zx.state
  s.width, s.height = lumora_window.get_size()
  lumora_renderer.set_viewport(0, 0, s.width, s.height)
  if s.render_target ~= nil then
    lumora_render_target.resize(s.render_target, s.width, s.height)
    lumora_mesh.resize_quad(s.rt_quad, s.width, s.height)
  end
  if s.scanner ~= nil then
    lumora_utils.artifact_scanner_resize(s.scanner, s.width, s.height)
  end
  lumora_font.set_viewport(s.font, 0, 0, s.width, s.height)
end

function zx.terminate()
  local s = zx.state
  if s.gpu_monitor ~= nil then kosm.stop(s.gpu_monitor) end
  if s.scanner ~= nil then lumora_utils.artifact_scanner_destroy(s.scanner) end
  if s.render_target ~= nil then lumora_render_target.destroy(s.render_target) end
  if s.logo_tex ~= nil then lumora_texture.destroy(s.logo_tex) end
  s.initialized = false
end
