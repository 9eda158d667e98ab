/*
 * Quaternion Julia set ray marcher for the demo-objects plug-in's Julia4D
 * renderer. Two kernels write the same picture:
 *   JuliaGPU_pbo  one work item per pixel of a device's band, into a pixel
 *                 buffer of packed RGBA bytes (one-dimensional launch)
 *   JuliaGPU_img  one work item per pixel, into an image (two-dimensional)
 * Each device renders rows [height_offset, height_offset + height_per_gpu)
 * of a width x height picture; row 0 is the top of the picture.
 *
 * The set is the 3D slice (x, y, z, 0) of the 4D Julia set of q -> q^2 + mu.
 * Rays are marched with the distance estimate 0.5 |q| log|q| / |q'| inside
 * a bounding sphere of radius 2 (every such set lies within it).
 */

/* The renderer's configuration, 152 bytes. The host writes the same layout
 * (plugins/demo_objects/rendering_config.h): only 32-bit scalars and float
 * arrays, so no member is padded (float3 would be aligned to 16 bytes). */
typedef struct {
  float orig[3];
  float target[3];
  float dir[3];
  float x[3];
  float y[3];
} Camera;

typedef struct {
  uint num_gpus;
  uint gpu_index;
  uint height_per_gpu;
  uint height_offset;
  uint aligned_gpu_height;
  uint width;
  uint height;
  int superSamplingSize;
  int actvateFastRendering;
  int enableShadow;
  uint maxIterations;
  float epsilon;
  float mu[4];
  float light[3];
  float device_color[4];
  Camera camera;
} RenderingConfig;

#define BOUNDING_RADIUS 2.0f
#define ESCAPE_THRESHOLD 16.0f
#define MAX_MARCH_STEPS 512
#define SHADOW_ATTENUATION 0.35f
#define DEVICE_TINT 0.3f

/* --- quaternion arithmetic (x, y, z, w) with w the real part -------------- */

static float4 quat_mul(const float4 a, const float4 b)
{
  return (float4)(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                  a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                  a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

static float4 quat_sqr(const float4 q)
{
  return (float4)(2.0f * q.w * q.x, 2.0f * q.w * q.y, 2.0f * q.w * q.z,
                  q.w * q.w - q.x * q.x - q.y * q.y - q.z * q.z);
}

/* --- the distance estimate ------------------------------------------------ */

static float julia_distance(const float3 p, const float4 mu, const uint max_iterations)
{
  float4 q = (float4)(p.x, p.y, p.z, 0.0f);
  float4 dq = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
  for (uint i = 0; i < max_iterations; ++i) {
    dq = 2.0f * quat_mul(q, dq);
    q = quat_sqr(q) + mu;
    if (dot(q, q) > ESCAPE_THRESHOLD)
      break;
  }
  const float r = length(q);
  const float dr = length(dq);
  if (r < 1e-20f)
    return -1.0f; /* collapsed to the origin: deep inside */
  if (dr < 1e-20f)
    return 0.5f * r; /* flat derivative: step conservatively */
  return 0.5f * r * log(r) / dr;
}

static float3 julia_normal(const float3 p, const float4 mu, const uint max_iterations, const float delta)
{
  const float3 dx = (float3)(delta, 0.0f, 0.0f);
  const float3 dy = (float3)(0.0f, delta, 0.0f);
  const float3 dz = (float3)(0.0f, 0.0f, delta);
  const float3 g = (float3)(julia_distance(p + dx, mu, max_iterations) - julia_distance(p - dx, mu, max_iterations),
                            julia_distance(p + dy, mu, max_iterations) - julia_distance(p - dy, mu, max_iterations),
                            julia_distance(p + dz, mu, max_iterations) - julia_distance(p - dz, mu, max_iterations));
  const float len = length(g);
  return len > 0.0f ? g / len : normalize(p);
}

/* Entry and exit distances of a ray through the bounding sphere; false
 * when the ray misses it. */
static bool bounding_interval(const float3 ro, const float3 rd, float *t_near, float *t_far)
{
  const float b = dot(ro, rd);
  const float c = dot(ro, ro) - BOUNDING_RADIUS * BOUNDING_RADIUS;
  const float disc = b * b - c;
  if (disc < 0.0f)
    return false;
  const float s = sqrt(disc);
  *t_near = fmax(-b - s, 0.0f);
  *t_far = -b + s;
  return *t_far > 0.0f;
}

/* Marches from ro along rd; the hit distance, or -1 for none. */
static float march(const float3 ro, const float3 rd, __global const RenderingConfig *config, const float4 mu)
{
  float t, t_far;
  if (!bounding_interval(ro, rd, &t, &t_far))
    return -1.0f;
  for (int i = 0; i < MAX_MARCH_STEPS && t <= t_far; ++i) {
    const float d = julia_distance(ro + rd * t, mu, config->maxIterations);
    if (d < config->epsilon)
      return t;
    t += d;
  }
  return -1.0f;
}

static float3 background(const float3 rd)
{
  const float up = 0.5f + 0.5f * rd.y;
  return (float3)(0.04f, 0.04f, 0.07f) + up * (float3)(0.10f, 0.10f, 0.16f);
}

/* Colour of one primary ray. */
static float3 shade_ray(const float3 ro, const float3 rd, __global const RenderingConfig *config)
{
  const float4 mu = (float4)(config->mu[0], config->mu[1], config->mu[2], config->mu[3]);
  const float t = march(ro, rd, config, mu);
  if (t < 0.0f)
    return background(rd);

  const float3 p = ro + rd * t;
  const float3 n = julia_normal(p, mu, config->maxIterations, config->epsilon * 0.5f);
  const float3 light_pos = (float3)(config->light[0], config->light[1], config->light[2]);
  const float3 l = normalize(light_pos - p);
  const float3 h = normalize(l - rd);
  float diffuse = fmax(dot(n, l), 0.0f);
  float specular = pow(fmax(dot(n, h), 0.0f), 30.0f);

  if (config->enableShadow && diffuse > 0.0f) {
    /* Leave the surface by a few epsilons before looking for an occluder. */
    if (march(p + n * (config->epsilon * 4.0f), l, config, mu) >= 0.0f) {
      diffuse *= SHADOW_ATTENUATION;
      specular = 0.0f;
    }
  }
  const float3 albedo = 0.5f + 0.5f * n;
  return albedo * (0.1f + 0.9f * diffuse) + (float3)(0.5f * specular);
}

/* Colour of pixel (column, row), with supersampling unless fast rendering. */
static float3 render_pixel(const uint column, const uint row, __global const RenderingConfig *config,
                           const int accumulate, const float sample_x, const float sample_y)
{
  const float3 ro = (float3)(config->camera.orig[0], config->camera.orig[1], config->camera.orig[2]);
  const float3 dir = (float3)(config->camera.dir[0], config->camera.dir[1], config->camera.dir[2]);
  const float3 cx = (float3)(config->camera.x[0], config->camera.x[1], config->camera.x[2]);
  const float3 cy = (float3)(config->camera.y[0], config->camera.y[1], config->camera.y[2]);

  const int grid = (config->actvateFastRendering || !accumulate || config->superSamplingSize < 1)
                       ? 1 : min(config->superSamplingSize, 8);
  float3 sum = (float3)(0.0f);
  for (int sy = 0; sy < grid; ++sy) {
    for (int sx = 0; sx < grid; ++sx) {
      const float fx = ((float)column + (sx + 0.5f) / grid + sample_x) / (float)config->width;
      const float fy = ((float)row + (sy + 0.5f) / grid + sample_y) / (float)config->height;
      const float3 rd = normalize(dir + cx * (2.0f * fx - 1.0f) + cy * (1.0f - 2.0f * fy));
      sum += shade_ray(ro, rd, config);
    }
  }
  return sum / (float)(grid * grid);
}

static float3 tint_for_device(float3 colour, __global const RenderingConfig *config, const int show_device_rendering)
{
  if (!show_device_rendering)
    return colour;
  const float3 tint = (float3)(config->device_color[0], config->device_color[1], config->device_color[2]);
  return mix(colour, tint, DEVICE_TINT);
}

static uint pack_rgba(const float3 colour)
{
  const float3 c = clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
  return (uint)c.x | ((uint)c.y << 8) | ((uint)c.z << 16) | (255u << 24);
}

/* Band of a pixel buffer: work item i is pixel pixel_offset + i. */
__kernel void JuliaGPU_pbo(__global uint *pixels, __global const RenderingConfig *config, const uint pixel_offset,
                           const uint height_offset, const uint height_per_gpu, const uint gpu_index,
                           const int show_device_rendering, const int accumulate, const float sample_x,
                           const float sample_y)
{
  const uint gid = get_global_id(0);
  const uint width = config->width;
  /* The launch is rounded up to the work-group size: drop the extra items. */
  if (width == 0 || gid >= height_per_gpu * width)
    return;
  const uint row = height_offset + gid / width;
  if (row >= config->height)
    return;
  (void)gpu_index;
  const float3 colour = render_pixel(gid % width, row, config, accumulate, sample_x, sample_y);
  pixels[pixel_offset + gid] = pack_rgba(tint_for_device(colour, config, show_device_rendering));
}

/* Band of an image: work item (x, y) is pixel (x, height_offset + y). */
__kernel void JuliaGPU_img(__write_only image2d_t image, __global const RenderingConfig *config,
                           const uint pixel_offset, const uint height_offset, const uint height_per_gpu,
                           const uint gpu_index, const int show_device_rendering, const int accumulate,
                           const float sample_x, const float sample_y)
{
  const uint x = get_global_id(0);
  const uint y = get_global_id(1);
  if (x >= config->width || y >= height_per_gpu || height_offset + y >= config->height)
    return;
  (void)pixel_offset;
  (void)gpu_index;
  const float3 colour = render_pixel(x, height_offset + y, config, accumulate, sample_x, sample_y);
  write_imagef(image, (int2)((int)x, (int)(height_offset + y)),
               (float4)(clamp(tint_for_device(colour, config, show_device_rendering), 0.0f, 1.0f), 1.0f));
}
