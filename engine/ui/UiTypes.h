#pragma once

namespace engine {

class TypeRegistry;

// Adds the UI's components (Canvas, RectTransform, Image, Button, ScrollView, Panel,
// RichTextLabel, WorldText) and assets (Font from ".ttf" files, SpriteSheet and Sprite
// from JSON) to the registry. Images (".png" files, as Texture assets) are the renderer's:
// register its types too.
void RegisterUiTypes(TypeRegistry& types);

}  // namespace engine
