#pragma once

#include <filesystem>
#include <string>

namespace engine {

class ContentLibrary;
class Engine;
class Platform;
class TypeRegistry;

// The engine services every run of ours has: physics, the UI toolkit, tweens, animation,
// audio and rendering, with their content types. What a run shows and plays is the
// platform's: the renderer draws with the platform's context, when it has one, and sound
// reaches a device only when the platform allows it.
class Presentation {
 public:
  static void RegisterTypes(TypeRegistry& types);

  // Adds the systems and attaches the renderer to the platform's context. A context the
  // renderer cannot use leaves the run without pictures; `canRender()` is then false and
  // `problem()` says why. The platform must outlive the engine's ticks.
  Presentation(Engine& engine, Platform& platform);
  ~Presentation();
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;

  // Takes what the systems need from the loaded content: the UI's default font; a window's
  // images start decoding.
  void UseContent(const ContentLibrary& content);

  // Once the first frame is on the screen: opens the sound device (a window shows sooner
  // without waiting for it; the sounds of the first frame go on from where they are).
  void FirstFrameShown();

  bool canRender() const { return canRender_; }
  const std::string& problem() const { return problem_; }

  // Writes the last rendered frame; false (with the reason in problem()) when it cannot.
  bool SaveScreenshot(const std::filesystem::path& file);

 private:
  Engine& engine_;
  bool soundLater_ = false;
  bool live_ = false;  // a window: every frame is shown
  bool canRender_ = false;
  std::string problem_;
};

}  // namespace engine
