#pragma once

#include <array>

namespace vornel::develop {

// The layers laid over the Develop canvas, back to front. Each is a child
// widget covering the canvas; the canvas keeps them in this order whatever
// order they are installed in.
enum class CanvasLayer {
  EmptyState,
  OpeningPreview,
  SplitDivider,
  ToolEditor,
  CueBorders,
  LoupeReadout,
  WbPreviewReadout,
  LatencyHud,
  AICard,
  PresentationCaption,
};

inline constexpr std::array<CanvasLayer, 10> allCanvasLayers{
    CanvasLayer::EmptyState, CanvasLayer::OpeningPreview,     CanvasLayer::SplitDivider,     CanvasLayer::ToolEditor,
    CanvasLayer::CueBorders, CanvasLayer::LoupeReadout,       CanvasLayer::WbPreviewReadout, CanvasLayer::LatencyHud,
    CanvasLayer::AICard,     CanvasLayer::PresentationCaption};

}  // namespace vornel::develop
