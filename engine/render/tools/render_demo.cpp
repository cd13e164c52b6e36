// Renders a small snow scene offscreen and writes it as a PNG, to look at the renderer's
// output: render_demo [out.png] [--es] [--frames N] [--window]
// --window opens a visible window (a display is needed, Xvfb will do) instead of drawing
// offscreen, and presents every frame.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSystem.h"

namespace {

// The caller keeps the returned pointer alive while frames are drawn, since the renderers are
// given only the raw address.
std::unique_ptr<engine::Material> MakeMaterial(
    glm::vec4 color, bool lit = true, engine::BlendMode blend = engine::BlendMode::Opaque) {
  auto m = std::make_unique<engine::Material>();
  m->color = color;
  m->lit = lit;
  m->blend = blend;
  return m;
}

// Builds an object with a mesh but does not attach it, so that children and a rotation can be
// added first; the caller attaches the finished root. With a parent, position and scale are local
// to it.
engine::SceneObject& Part(engine::Scene& scene, const char* name, engine::PrimitiveType type,
                          const engine::Material* material, glm::vec3 position,
                          glm::vec3 scale = glm::vec3(1.0f), bool shadow = false,
                          engine::SceneObject* parent = nullptr) {
  auto& object = scene.CreateObject(name, parent);
  object.transform().SetLocalPosition(position);
  object.transform().SetLocalScale(scale);
  auto& renderer = object.AddComponent<engine::MeshRenderer>();
  renderer.primitive = type;
  renderer.material = const_cast<engine::Material*>(material);
  renderer.castShadow = shadow;
  return object;
}

// A shape of its own, attached at once.
engine::SceneObject& Thing(engine::Scene& scene, const char* name, engine::PrimitiveType type,
                           const engine::Material* material, glm::vec3 position,
                           glm::vec3 scale = glm::vec3(1.0f), bool shadow = false) {
  auto& object = Part(scene, name, type, material, position, scale, shadow);
  scene.Attach(object);
  return object;
}

}  // namespace

// Reads the options, opens a window and attaches the renderer to it, builds the scene, runs the
// frames and saves the last picture. The exit code is 1 when the window, the context or the
// screenshot fails, otherwise 0.
int main(int argc, char** argv) {
  std::string out = "render_demo.png";
  bool es = false;
  bool visible = false;
  int frames = 30;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--es") == 0) {
      es = true;
    } else if (std::strcmp(argv[i], "--window") == 0) {
      visible = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      // Stepping i past the number keeps it from being taken as the output path on the next turn.
      // Text that is no number reads as 0, and the frame loop then does not run.
      frames = std::atoi(argv[++i]);
    } else {
      // Any other argument is the output path; the last one given wins.
      out = argv[i];
    }
  }

  engine::Engine engine;
  engine::WindowOptions options;
  options.offscreen = !visible;
  // Without vsync the frames run as fast as they can; the scene's time comes from the fixed step
  // passed to Tick, not from the clock.
  options.vsync = false;
  options.api = es ? engine::GraphicsApiChoice::OpenGLES30 : engine::GraphicsApiChoice::OpenGL33;
  std::string error;
  auto window = engine::SdlWindow::Open(options, &error);
  if (!window) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  // No size was asked for in the options, so the real one is read back from the window.
  engine.SetScreenSize(window->drawableSize());
  auto& render = engine.RequireSystem<engine::RenderSystem>();
  if (!render.AttachContext(*window)) {
    std::fprintf(stderr, "render_demo: %s\n", render.lastError().c_str());
    return 1;
  }
  render.SetMultisampling(4);  // a still picture can afford smooth edges

  auto snow = MakeMaterial({0.96f, 0.97f, 1.0f, 1.0f});
  auto red = MakeMaterial({0.86f, 0.16f, 0.13f, 1.0f});
  auto jacket = MakeMaterial({0.1f, 0.45f, 0.85f, 1.0f});
  auto skin = MakeMaterial({0.95f, 0.76f, 0.6f, 1.0f});
  auto board = MakeMaterial({0.98f, 0.75f, 0.1f, 1.0f});
  auto pine = MakeMaterial({0.13f, 0.38f, 0.26f, 1.0f});
  auto bark = MakeMaterial({0.36f, 0.24f, 0.16f, 1.0f});
  auto rock = MakeMaterial({0.45f, 0.47f, 0.52f, 1.0f});
  auto trail = MakeMaterial({0.78f, 0.84f, 0.95f, 1.0f});
  auto flag = MakeMaterial({1.0f, 0.3f, 0.2f, 1.0f}, false);
  auto glass = MakeMaterial({0.4f, 0.8f, 1.0f, 0.45f}, true, engine::BlendMode::Transparent);

  engine::Scene& scene = engine.scene();

  auto& cameraObject = scene.CreateObject("Camera");
  cameraObject.transform().SetLocalPosition({0.0f, 4.0f, -9.0f});
  cameraObject.transform().SetLocalEulerAngles({16.0f, 0.0f, 0.0f});
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  // Fog grows over the 115 units from 25 to 140. The farthest trees, at z = 88, are about 97 units
  // from the camera, so they are roughly 0.63 of the way in, which the shader's smooth curve turns
  // into about 0.69 fog. That leaves them visible but clearly faded.
  camera.fog = true;
  camera.fogStart = 25.0f;
  camera.fogEnd = 140.0f;
  scene.Attach(cameraObject);

  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetLocalEulerAngles({50.0f, 35.0f, 0.0f});
  sun.AddComponent<engine::DirectionalLight>();
  scene.Attach(sun);

  Thing(scene, "Ground", engine::PrimitiveType::Plane, snow.get(), {0, 0, 60}, {30, 1, 30});

  // A rider: board, legs, body, head.
  auto& rider = Part(scene, "Rider", engine::PrimitiveType::Capsule, jacket.get(),
                     {0.6f, 0.8f, 1.0f}, {0.7f, 0.55f, 0.7f}, true);
  // Head and board hang from the rider, so they turn with it and their positions are offsets from
  // the body's centre.
  Part(scene, "Head", engine::PrimitiveType::Sphere, skin.get(), {0.0f, 1.35f, 0.0f},
       {0.75f, 0.9f, 0.75f}, true, &rider);
  Part(scene, "Board", engine::PrimitiveType::Box, board.get(), {0.0f, -1.35f, 0.0f},
       {0.5f, 0.08f, 2.4f}, true, &rider);
  rider.transform().SetLocalEulerAngles({0.0f, 20.0f, 0.0f});
  // Attached once the children and the rotation are in place.
  scene.Attach(rider);

  Thing(scene, "Crate", engine::PrimitiveType::Box, red.get(), {-2.6f, 0.6f, 4.0f},
        {1.2f, 1.2f, 1.2f}, true);
  Thing(scene, "Rock", engine::PrimitiveType::Sphere, rock.get(), {3.2f, 0.3f, 6.0f},
        {1.6f, 0.9f, 1.3f}, true);
  // The one see-through material in the scene, which exercises the blended path beside the opaque
  // ones.
  Thing(scene, "Ice", engine::PrimitiveType::Cylinder, glass.get(), {-1.0f, 0.5f, 8.0f},
        {0.8f, 0.5f, 0.8f});

  // Fourteen trees from z = 10 to z = 88, six units apart, with even ones at negative x and odd
  // ones at positive x. The sine moves each between 3.5 and 7.5 units from the middle, so the lane
  // stays open. Being a formula and not a random number, it gives the same picture on every run:
  // tree 0 stands at x = -5.5, tree 1 at about 7.48.
  for (int i = 0; i < 14; ++i) {
    const float side = (i % 2 == 0) ? -1.0f : 1.0f;
    const float z = 10.0f + 6.0f * i;
    const float x = side * (5.5f + 2.0f * std::sin(1.7f * i));
    auto& trunk = Thing(scene, "Trunk", engine::PrimitiveType::Cylinder, bark.get(), {x, 0.5f, z},
                        {0.35f, 0.5f, 0.35f}, false);
    (void)trunk;
    Thing(scene, "Tree", engine::PrimitiveType::Cone, pine.get(), {x, 2.6f, z}, {2.4f, 3.4f, 2.4f},
          true);
  }

  // Gate flags with a line between them.
  Thing(scene, "FlagL", engine::PrimitiveType::Cylinder, flag.get(), {-3.0f, 1.0f, 14.0f},
        {0.08f, 1.0f, 0.08f});
  Thing(scene, "FlagR", engine::PrimitiveType::Cylinder, flag.get(), {3.0f, 1.0f, 14.0f},
        {0.08f, 1.0f, 0.08f});
  auto& lineObject = scene.CreateObject("FinishLine");
  auto& line = lineObject.AddComponent<engine::LineRenderer>();
  // The ends share x and z with the two flag poles, so moving a pole means moving its point here
  // too.
  line.points = {{-3.0f, 1.9f, 14.0f}, {3.0f, 1.9f, 14.0f}};
  line.width = 0.15f;
  line.color = {1.0f, 0.35f, 0.25f, 1.0f};
  scene.Attach(lineObject);

  // The trail behind the board, curving back up the slope.
  auto& trailObject = scene.CreateObject("Trail");
  auto& ribbon = trailObject.AddComponent<engine::DynamicMesh>();
  ribbon.material = trail.get();
  scene.Attach(trailObject);
  std::vector<glm::vec3> vertices, normals;
  std::vector<glm::vec2> uvs;
  std::vector<int32_t> triangles;
  // Lays 40 rows of two vertices, half a unit apart, from z = 1 back to z = -18.5. Row 0 is
  // centred on x = 0.6, right under the rider. The result is 80 vertices and 39 strips between
  // rows, or 78 triangles.
  for (int i = 0; i < 40; ++i) {
    const float z = 1.0f - 0.5f * i;
    const float x = 0.6f + 1.2f * std::sin(0.25f * i);
    const float w = 0.3f;
    // The height of 0.01 lifts the ribbon off the ground plane at 0; at equal depth the two would
    // flicker through each other.
    vertices.push_back({x - w, 0.01f, z});
    vertices.push_back({x + w, 0.01f, z});
    normals.insert(normals.end(), 2, glm::vec3(0, 1, 0));
    uvs.push_back({0, 0});
    uvs.push_back({1, 0});
    // The first row has no row before it to join to.
    if (i > 0) {
      // b is the first vertex of the previous row. For i = 1 it is 0, giving triangles 0, 2, 1 and
      // 1, 2, 3: they share the edge from 1 to 2 and wind the same way, so both face the same
      // side.
      const int b = 2 * (i - 1);
      triangles.insert(triangles.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
  }
  // Positions, normals and texture coordinates run in parallel, one each per vertex, and the
  // triangles index into them.
  ribbon.SetData(vertices, triangles, normals, uvs);

  // Snow spraying off the board's edge.
  auto& spray = scene.CreateObject("Spray");
  spray.transform().SetLocalPosition({0.9f, 0.1f, 0.2f});
  spray.transform().SetLocalEulerAngles({-50.0f, 120.0f, 0.0f});
  auto& emitter = spray.AddComponent<engine::ParticleEmitter>();
  // With the default 30 frames, half a second passes and about 60 particles are emitted. None has
  // reached its lifetime of 0.7 seconds by then; from about 42 frames on, the number alive levels
  // off near 84.
  emitter.emissionRate = 120.0f;
  emitter.lifetime = 0.7f;
  emitter.startSpeed = 3.0f;
  emitter.startSize = 0.25f;
  emitter.spread = 25.0f;
  emitter.startColor = {1.0f, 1.0f, 1.0f, 0.9f};
  scene.Attach(spray);

  // A screen panel like the UI would draw: a translucent bar with a red marker.
  engine::DrawList hud;
  // Adds one flat-coloured rectangle. The corners go round the edge, not in strip order, and v
  // runs from 1 at the low y to 0 at the high y.
  auto rect = [&hud](glm::vec2 lo, glm::vec2 hi, glm::vec4 color) {
    engine::Quad q;
    q.corners[0] = {{lo.x, lo.y, 0}, {0, 1}, color};
    q.corners[1] = {{hi.x, lo.y, 0}, {1, 1}, color};
    q.corners[2] = {{hi.x, hi.y, 0}, {1, 0}, color};
    q.corners[3] = {{lo.x, hi.y, 0}, {0, 0}, color};
    hud.Add(q);
  };
  rect({40, 1160}, {680, 1240}, {0.05f, 0.1f, 0.2f, 0.55f});
  // Added after the bar it lies in, with a margin of 20 units at the left and at both long sides,
  // so that it blends over the bar when the list is drawn in order.
  rect({60, 1180}, {300, 1220}, {0.9f, 0.15f, 0.1f, 1.0f});
  render.AddScreenList(&hud);

  // A fixed step makes the particles' age depend on the frame count alone, not on the machine's
  // speed.
  for (int i = 0; i < frames; ++i) engine.Tick(1.0f / 60.0f);
  if (!render.SaveScreenshot(out)) {
    std::fprintf(stderr, "render_demo: no screenshot\n");
    return 1;
  }
  // These counts are for the last frame, not sums over the run.
  const auto& stats = render.lastFrameStats();
  std::printf("wrote %s (%s): %d meshes, %d culled, %d triangles, %d quads, %d draw calls\n",
              out.c_str(), es ? "GLES 3.0" : "GL 3.3", stats.meshesDrawn, stats.meshesCulled,
              stats.triangles, stats.quads, stats.drawCalls);
  return 0;
}
