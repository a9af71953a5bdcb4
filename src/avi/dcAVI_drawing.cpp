// TDCAVIPlayer: where the picture lies, how a frame reaches the screen, and
// the transparent colour over a snapshot of what lies behind the control,
// kept fresh while the control or its neighbours change.
#include <algorithm>
#include <vector>

#include "avi/dcAVI.h"

namespace orbuno {

using namespace platform;

namespace {

// A function-local static, so the list exists on first use; it keeps registered players in
// registration order, and its going from or to empty installs or removes the call-window hook.
std::vector<TDCAVIPlayer*>& Players() {
  static std::vector<TDCAVIPlayer*> players;
  return players;
}

// The forms and their controls are on one owner when they share a top-level window.
const Control* TopOf(const Control& control) {
  // Walks parent links to the root, so FindByHandle searches only the player's own tree of
  // controls.
  const Control* top = &control;
  while (top->Parent()) top = top->Parent();
  return top;
}

// Depth-first, parent before children; the first control whose handle matches wins.
const Control* FindByHandle(const Control& root, NativeHandle window) {
  if (root.Handle() == window) return &root;
  for (const Control* child : root.Children())
    if (const Control* found = FindByHandle(*child, window)) return found;
  return nullptr;
}

// The common area must have positive width and height, so rectangles that only touch along an edge
// do not intersect.
bool Intersect(const Rect& a, const Rect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Old minus New when that is a rectangle; else Old.
Rect Subtract(const Rect& old, const Rect& now) {
  // Old {0,0,100,50} minus new {0,0,100,30} covers X from the top, giving {0,30,100,50}; a new
  // rectangle inside old leaves no single rectangle, so old comes back whole.
  if (!Intersect(old, now)) return old;
  const bool coversX = now.left <= old.left && now.right >= old.right;
  const bool coversY = now.top <= old.top && now.bottom >= old.bottom;
  if (coversX && coversY) return {};
  if (coversX) {
    if (now.top <= old.top) return {old.left, now.bottom, old.right, old.bottom};
    if (now.bottom >= old.bottom) return {old.left, old.top, old.right, now.top};
  }
  if (coversY) {
    if (now.left <= old.left) return {now.right, old.top, old.right, old.bottom};
    if (now.right >= old.right) return {old.left, old.top, now.left, old.bottom};
  }
  return old;
}

}  // namespace

// FDrawing blocks reentry during a draw or capture, loading_ holds until Loaded, and without a
// parent, window or visibility there is nothing to draw into.
bool TDCAVIPlayer::CannotDraw() const {
  return FDrawing || loading_ || !Parent() || Handle() == 0 || !Visible();
}

// Centring only applies without stretch: a 100-wide control and a 31-wide frame give offset 34
// (34.5 truncated), and a frame wider than the control gives a negative offset, e.g. (20 - 31) / 2
// = -5.
void TDCAVIPlayer::ComputeLayout() {
  FOffsetX = 0;
  FOffsetY = 0;
  if (FOpened) {
    FImageWidth = FFrameWidth;
    FImageHeight = FFrameHeight;
  } else {
    FImageWidth = Bounds().Width();
    FImageHeight = Bounds().Height();
  }
  if (!FStretch && FCenter) {
    FOffsetX = (Bounds().Width() - FImageWidth) / 2;  // rounds toward zero
    FOffsetY = (Bounds().Height() - FImageHeight) / 2;
  }
}

void TDCAVIPlayer::DrawSize(int& width, int& height) const {
  width = FStretch ? Bounds().Width() : FImageWidth;
  height = FStretch ? Bounds().Height() : FImageHeight;
}

// Inside Paint the paint surface is used; otherwise a window surface is opened just for this call.
// A closed, opaque control is only filled with its display colour.
void TDCAVIPlayer::DrawCurrent() {
  if (CannotDraw()) return;
  std::unique_ptr<WindowSurface> own;
  NativeHandle surface = FPaintDC;
  if (!surface) {
    own = std::make_unique<WindowSurface>(*this);
    surface = own->Surface();
  }
  if (!surface) return;
  if (FTransparent || FOpened)
    DrawFrame(surface);
  else
    FillRect(surface, {0, 0, Bounds().Width(), Bounds().Height()}, DisplayColor());
}

void TDCAVIPlayer::DrawFrame(NativeHandle surface) {
  if (CannotDraw()) return;
  // The snapshot is retaken when marked stale, and also whenever the player is not active, so a
  // still control composes over the current background.
  if (FTransparent && (FBackStale || !FActive)) {
    CaptureBackground();
    FBackStale = false;
  }
  // FDrawing stays set for the rest of the call and is cleared on every return, so draws triggered
  // meanwhile stop at CannotDraw.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } drawing(FDrawing);

  std::span<const std::uint8_t> frame;
  if (FFrameReader) frame = FFrameReader->GetFrame(FPosition);
  const DibView dib{frame};
  // A frame counts only when the reader returned bytes that form a valid DIB.
  const bool haveFrame = !frame.empty() && dib.Valid();
  ComputeLayout();
  int dw, dh;
  DrawSize(dw, dh);

  // The opaque path draws straight into the surface and records shownPosition_ only when a frame
  // was actually drawn.
  if (!FTransparent) {
    const Rect target{FOffsetX, FOffsetY, FOffsetX + dw, FOffsetY + dh};
    if (haveFrame) {
      DrawDibDraw(FDrawDib, surface, target, dib, {0, 0, FImageWidth, FImageHeight});
      shownPosition_ = FPosition;
      if (OnFrameDrawn) OnFrameDrawn(*this, FPosition);
    } else if (FPaintDC && shownPosition_ >= 0 && FFrameReader) {
      // Without a frame nothing new is drawn and what the control showed
      // stays; but a paint request means the window lost those pixels (it
      // was uncovered, or paints into another surface), so the last picture
      // shown comes back.
      const DibView shown{FFrameReader->GetFrame(shownPosition_)};
      if (!shown.bytes.empty() && shown.Valid())
        DrawDibDraw(FDrawDib, surface, target, shown, {0, 0, FImageWidth, FImageHeight});
    }
    return;
  }
  // The frame is scaled into a picture of the draw size, the snapshot is copied into a
  // control-sized picture, the frame goes over it with the key colour left out, and the result
  // reaches the surface in one copy.
  const int width = Bounds().Width(), height = Bounds().Height();
  Picture scaled(dw, dh);
  if (haveFrame) {
    SetHalftoneScaling(scaled.Surface());
    StretchDib(scaled.Surface(), {0, 0, dw, dh}, dib, {0, 0, FImageWidth, FImageHeight});
  }
  Picture composed(width, height);
  if (FBack) CopyRect(composed.Surface(), 0, 0, width, height, FBack->Surface(), 0, 0);
  if (haveFrame) {
    // The key is the bottom-left pixel after scaling.
    const Color key = GetPixel(scaled.Surface(), 0, dh - 1);
    DrawTransparent(scaled.Surface(), composed.Surface(), {0, 0, dw, dh}, FOffsetX, FOffsetY, key);
  }
  CopyRect(surface, 0, 0, width, height, composed.Surface(), 0, 0);
  if (haveFrame && OnFrameDrawn) OnFrameDrawn(*this, FPosition);
}

void TDCAVIPlayer::DrawTransparent(NativeHandle source, NativeHandle target, const Rect& sourceRect, int x, int y,
                                   Color key) {
  CopyTransparent(target, x, y, source, sourceRect, key);
}

// FDrawing is set during the capture so that the parent's painting, which may reach this control,
// draws nothing; FBack is reused while its size matches.
void TDCAVIPlayer::CaptureBackground() {
  Control* parent = Parent();
  if (!parent) return;
  FDrawing = true;
  const Rect& bounds = Bounds();
  Picture whole(parent->Bounds().Width(), parent->Bounds().Height());
  if (!FBack || FBack->Width() != bounds.Width() || FBack->Height() != bounds.Height())
    FBack = std::make_unique<Picture>(bounds.Width(), bounds.Height());
  // The parent paints itself and its children around the control.
  PaintControlTo(*parent, whole.Surface(), {bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1});
  // Our windows take the pixels at the control's own place.
  CopyRect(FBack->Surface(), 0, 0, bounds.Width(), bounds.Height(), whole.Surface(), bounds.left, bounds.top);
  FDrawing = false;
}

void TDCAVIPlayer::FreeBackground() { FBack.reset(); }

// FPaintDC is set only while this runs, which tells DrawCurrent and DrawFrame they are answering a
// paint request.
void TDCAVIPlayer::Paint(NativeHandle surface) {
  FPaintDC = surface;
  DrawCurrent();
  FPaintDC = 0;
}

// Fills the four bands around the image: a 100 x 60 control with a centred 40 x 20 image has
// offsets 30 and 20, giving top {0,0,100,20}, left {0,20,30,60}, bottom {30,40,100,60} and right
// {70,20,100,40}.
void TDCAVIPlayer::EraseBackground(NativeHandle surface) {
  if (CannotDraw() || FTransparent || FStretch) return;
  ComputeLayout();
  const int width = Bounds().Width(), height = Bounds().Height();
  const int w = FImageWidth, h = FImageHeight;
  const Color color = DisplayColor();
  FillRect(surface, {0, 0, width, FOffsetY}, color);
  FillRect(surface, {0, FOffsetY, FOffsetX, height}, color);
  FillRect(surface, {FOffsetX, FOffsetY + h, width, height}, color);
  FillRect(surface, {FOffsetX + w, FOffsetY, width, FOffsetY + h}, color);
}

// Players later in the parent's child list may hold this control in their snapshots, so they are
// marked stale too.
void TDCAVIPlayer::Moved() {
  FBackStale = true;
  DrawCurrent();
  RefreshPlayersAbove();
}

// When not active the control is redrawn at once with its new size.
void TDCAVIPlayer::Resized() {
  FDrawing = true;
  FreeBackground();
  FBackStale = true;
  FDrawing = false;
  AdjustToFrameSize();
  if (!FActive) DrawCurrent();
  RefreshPlayersAbove();
}

// A 400 x 300 control at (10,10) opening a 320 x 240 clip becomes {10,10,330,250}; since that
// covers old on neither axis, Subtract returns all of old and the parent area is invalidated.
void TDCAVIPlayer::AdjustToFrameSize() {
  if (!FAutoSize || !FOpened) return;
  const Rect old = Bounds();
  SetBounds({old.left, old.top, old.left + FFrameWidth, old.top + FFrameHeight});
  if (!FRedrawParent || !Parent()) return;
  const Rect exposed = Subtract(old, Bounds());
  if (exposed.Width() <= 0 || exposed.Height() <= 0) return;
  InvalidateControl(*Parent(), &exposed, true);
  for (Control* sibling : Parent()->Children())
    if (sibling != this && Intersect(sibling->Bounds(), exposed)) InvalidateControl(*sibling, nullptr, true);
}

void TDCAVIPlayer::RefreshPlayersAbove() {
  Control* parent = Parent();
  if (!parent) return;
  const auto& children = parent->Children();
  // Iterating from the back and stopping at this control touches only the children after it in the
  // parent's list.
  for (auto it = children.rbegin(); it != children.rend() && *it != this; ++it) {
    if ((*it)->Kind() != ControlKind::kCustom) continue;
    // The kind test skips other controls before the registry search; only a control found among
    // the registered players is treated as one.
    auto found = std::find(Players().begin(), Players().end(), *it);
    if (found == Players().end()) continue;
    TDCAVIPlayer* player = *found;
    if (!player->Visible() || player->loading_ || player->destroying_) continue;
    player->FBackStale = true;
    player->Invalidate();
  }
}

// --- the players and their watch ------------------------------------------------

void TDCAVIPlayer::RegisterPlayer(TDCAVIPlayer* player) {
  if (Players().empty()) SetCallWindowHook(&TDCAVIPlayer::PlayerWatchHook);
  Players().push_back(player);
}

void TDCAVIPlayer::UnregisterPlayer(TDCAVIPlayer* player) {
  std::erase(Players(), player);
  if (Players().empty()) RemoveCallWindowHook();
}

std::size_t TDCAVIPlayer::PlayerCount() { return Players().size(); }

// Only the watched message numbers matter; each transparent player with a window that the sending
// window overlaps gets a stale snapshot and a repaint.
void TDCAVIPlayer::PlayerWatchHook(NativeHandle window, unsigned message) {
  const bool watched = (message >= 0xBC01 && message <= 0xBDF3) || message == 15 || message == 5;
  if (!watched) return;
  const std::vector<TDCAVIPlayer*> players = Players();  // a repaint may change the list
  for (TDCAVIPlayer* player : players) {
    if (player->Handle() == 0 || !player->FTransparent || !OverlapsPlayer(window, *player)) continue;
    player->FBackStale = true;
    player->Invalidate();
  }
}

// A player's own window and other players never count, so a player's repaint does not mark itself
// or another player stale through this hook.
bool TDCAVIPlayer::OverlapsPlayer(NativeHandle window, const TDCAVIPlayer& player) {
  if (player.Handle() == 0 || window == player.Handle()) return false;
  // Only the controls on the player's own form, and the form itself, count.
  const Control* control = FindByHandle(*TopOf(player), window);
  if (!control) return false;
  const bool isPlayer = std::find(Players().begin(), Players().end(), control) != Players().end();
  if (isPlayer) return false;
  return Intersect(ScreenRectOf(*control), ScreenRectOf(player));
}

}  // namespace orbuno
