#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Engine;
class TypeRegistry;
class Window;

// The engine services every run of ours has: physics, the UI toolkit, tweens, animation,
// audio and rendering, with their content types. What a run shows depends on its mode:
//   window     a real window with sound, rendering every frame
//   offscreen  headless, but drawing into an offscreen context for a screenshot
//   none       headless: no GL context and no sound device at all
class Presentation {
 public:
  enum class Mode { None, Offscreen, Window };

  static void RegisterTypes(TypeRegistry& types);

  // Adds the systems. A window or offscreen context that cannot be opened leaves the run
  // headless; `problem()` then says why.
  Presentation(Engine& engine, Mode mode);
  ~Presentation();
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;

  bool hasWindow() const;
  bool canRender() const;
  bool quitRequested() const;
  // Whether the window lost the focus since the last call.
  bool TakeFocusLost();
  const std::string& problem() const { return problem_; }

  // Writes the last rendered frame; false (with the reason in problem()) when it cannot.
  bool SaveScreenshot(const std::filesystem::path& file);

 private:
  Engine& engine_;
  std::unique_ptr<Window> window_;
  std::string problem_;
};

}  // namespace engine
