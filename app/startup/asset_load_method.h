// How the start-up component starts the app's logic: linked into the app (`Editor`) or loaded
// as a downloaded code module and run by the interpreter (`StreamingAsset`).
#pragma once

enum class AssetLoadMethod { Editor = 0, StreamingAsset = 1 };
