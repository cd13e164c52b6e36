#pragma once

#include <glm/vec2.hpp>

#include "engine/platform/Letterbox.h"

namespace engine {

// The GL dialect of a context. One shader set serves both: only a version header differs.
enum class GraphicsApi { OpenGL33, OpenGLES30 };

// A GL context the renderer draws with: a window's, or an offscreen one for pictures.
// The renderer calls these from Render() only, on the thread that owns the context.
class RenderContext {
 public:
  // Whatever holds GL objects in this context (the renderer); told before it goes away.
  class User {
   public:
    virtual ~User() = default;
    // The context is still current; free the GL objects and forget the context.
    virtual void OnContextLost() = 0;
  };

  virtual ~RenderContext() = default;

  virtual GraphicsApi api() const = 0;
  virtual void MakeCurrent() = 0;
  // The default framebuffer in pixels.
  virtual glm::ivec2 drawableSize() const = 0;
  // The part of the default framebuffer the picture fills (the rest is bars): all of it
  // unless the context letterboxes.
  virtual PictureRect picture() const { return {{0, 0}, drawableSize()}; }
  // Whether finished frames are copied to the default framebuffer and presented; an
  // offscreen context only keeps them for read-back.
  virtual bool presents() const = 0;
  // Shows the default framebuffer (a buffer swap).
  virtual void Present() = 0;
  // Whether the default framebuffer's depth keeps what one frame left in it for the next,
  // presented or not. Where it may not (a browser's canvas clears it), the renderer clears it
  // every frame.
  virtual bool keepsDepth() const { return false; }

  void SetUser(User* user) { user_ = user; }
  User* user() const { return user_; }

 protected:
  // Contexts call this first in their destructor, while the context can still be used.
  void ReleaseUser() {
    if (User* user = user_) {
      user_ = nullptr;
      user->OnContextLost();
    }
  }

 private:
  User* user_ = nullptr;
};

}  // namespace engine
