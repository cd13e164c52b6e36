/*
 * Registers the UI's component and asset types with the type registry in one chained call, and
 * ties font files to the function that loads them.
 */
#include "engine/ui/UiTypes.h"

#include "engine/content/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"

namespace engine {

void RegisterUiTypes(TypeRegistry& types) {
  types.Add<Canvas>()
      .Add<RectTransform>()
      .Add<UiImage>()
      .Add<Button>()
      .Add<ScrollView>()
      .Add<Panel>()
      .Add<RichTextLabel>()
      .Add<WorldText>()
      .Add<WorldCaptionArea>()
      .Add<SpriteSheet>()
      .Add<Sprite>()
      .Add<Font>();
  // Files ending in .ttf become Font objects through LoadFile, which gets the file's path.
  types.AddFileLoader(".ttf", TypeOf<Font>(),
                      [](const std::filesystem::path& file) { return Font::LoadFile(file); });
}

}  // namespace engine
