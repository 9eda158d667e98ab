#include "glframework/render_target.h"

#include "glframework/trelm_gl.h"
#include "glframework/trelm_log.h"
#include "glframework/trelm_wgl.h"

namespace {

// NOTE: the frame-buffer entries are an extension; a driver without them
// leaves the slots null and render targets are refused instead.
bool framebufferEntriesLoaded() {
  return glGenFramebuffersEXT && glBindFramebufferEXT && glDeleteFramebuffersEXT &&
         glGenRenderbuffersEXT && glBindRenderbufferEXT && glRenderbufferStorageEXT &&
         glDeleteRenderbuffersEXT && glFramebufferTexture2DEXT &&
         glFramebufferRenderbufferEXT && glCheckFramebufferStatusEXT;
}

void uploadBlueTexture(cTexture* texture, int width, int height) {
  glGenTextures(1, &texture->m_texture_id);
  glBindTexture(GL_TEXTURE_2D, texture->m_texture_id);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, Trelm_RowAlignment(width));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               texture->getRGBData());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The largest side the driver takes for both attachments (the renderbuffer
// query comes with the frame-buffer extension). Asked through the WGL seam,
// so that tests can play a driver whose limit lies below its largest
// viewport, where a test window of a size it takes has no render target.
// NOTE: a texture past GL_MAX_TEXTURE_SIZE should only raise
// GL_INVALID_VALUE, but llvmpipe ends the whole process inside glTexImage2D
// at 1 x 20000000 or 1 x 99999999 ("stack smashing detected"), so such a
// size never reaches the driver.
GLint largestAttachmentSide() {
  GLint texture_side = 0;
  GLint renderbuffer_side = 0;
  g_trelm_wgl.getIntegerv(GL_MAX_TEXTURE_SIZE, &texture_side);
  g_trelm_wgl.getIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer_side);
  if (renderbuffer_side > 0 && renderbuffer_side < texture_side) return renderbuffer_side;
  return texture_side;
}

}  // namespace

cRenderTarget::cRenderTarget()
    : m_framebuffer(0),
      m_depth_renderbuffer(0),
      m_color_textures(),
      m_width(0),
      m_height(0),
      m_bound(false),
      m_out_of_memory(false) {}

cRenderTarget::~cRenderTarget() { destroy(); }

bool cRenderTarget::create(int width, int height) {
  m_out_of_memory = false;
  if (!framebufferEntriesLoaded() || width <= 0 || height <= 0) return false;
  // A second create would otherwise leak the first frame buffer.
  destroy();
  m_width = width;
  m_height = height;

  // The CPU buffer comes first, so that a size the process cannot hold
  // leaves no GL object behind.
  cTexture* color = new cTexture;
  if (!color->allocRGB(width, height)) {
    delete color;
    m_out_of_memory = true;
    return false;
  }
  const GLint largest_side = largestAttachmentSide();
  if (width > largest_side || height > largest_side) {
    delete color;
    g_trelm_log.log("FBO size %dx%d is past the driver's largest side %d", width, height,
                    largest_side);
    return false;
  }
  glGenFramebuffersEXT(1, &m_framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);

  m_color_textures[0] = color;
  color->fillRGB(0, 0, 1);
  uploadBlueTexture(color, width, height);

  glGenRenderbuffersEXT(1, &m_depth_renderbuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depth_renderbuffer);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                            color->m_texture_id, 0);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                               m_depth_renderbuffer);
  const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  g_trelm_log.log("FBO status init: %.4X", static_cast<unsigned int>(status));
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  return status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

void cRenderTarget::bind() {
  if (!framebufferEntriesLoaded()) return;
  if (m_framebuffer == 0) glGenFramebuffersEXT(1, &m_framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
  m_bound = true;
}

void cRenderTarget::unbind() {
  if (glBindFramebufferEXT) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  m_bound = false;
}

cTexture* cRenderTarget::getColorTexture(int index) {
  if (index < 0 || index >= kColorSlots) return nullptr;
  return m_color_textures[index];
}

bool cRenderTarget::readBack(int index, bool from_texture) {
  cTexture* texture = getColorTexture(index);
  if (!texture) return false;
  return from_texture ? texture->readTexture() : texture->readBackBuffer();
}

void cRenderTarget::destroy() {
  if (m_depth_renderbuffer && glDeleteRenderbuffersEXT) {
    glDeleteRenderbuffersEXT(1, &m_depth_renderbuffer);
  }
  m_depth_renderbuffer = 0;
  if (m_framebuffer && glDeleteFramebuffersEXT) glDeleteFramebuffersEXT(1, &m_framebuffer);
  m_framebuffer = 0;
  for (cTexture*& texture : m_color_textures) {
    delete texture;  // the destructor destroys it
    texture = nullptr;
  }
}
