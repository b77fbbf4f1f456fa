/*
 * Lists top-level windows and reads their facts over XCB, sending every request of a batch before
 * reading any reply, so a batch costs one round trip. Windows the window manager lists are
 * watched: Watch selects property and structure events on them, Handle (called by the connection's
 * event receiver) drops a window's kept facts when something they depend on changes, and
 * DescribeAll reuses kept facts until then. DescribeAll drains pending events first so that
 * dropped facts are seen. BeginAction and EndAction bracket an action in which one sync's focus
 * answer serves both the listing and HasFocus; Restore and Activate discard it.
 */
#include "X11WindowSystem.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <thread>

#include "X11Replies.h"

namespace sv {

namespace {

// ICCCM WM_STATE values: 3 is IconicState, 1 is NormalState.
constexpr long kIconicState = 3;
constexpr long kNormalState = 1;
constexpr long kPagerSource = 2;
// WaitForFocus's polling interval; its last sleep is cut to the time left.
constexpr auto kFocusPoll = std::chrono::milliseconds(5);

// Each Latin-1 byte is the Unicode code point of the same value, so bytes from 0x80 up become two
// UTF-8 bytes. Example: 0xE9 gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
std::string Latin1ToUtf8(const std::vector<unsigned char>& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// Bytes taken as they are, with no conversion.
std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// The class part of WM_CLASS ("instance\0class\0"); empty without one.
std::string ClassPart(const X11Property& wmClass) {
  if (wmClass.type != XA_STRING) return {};
  const auto& bytes = wmClass.bytes;
  // Example: "xterm\0XTerm\0" gives "XTerm"; a class part with no closing NUL runs to the end of
  // the bytes.
  const auto instanceEnd = std::find(bytes.begin(), bytes.end(), '\0');
  if (instanceEnd == bytes.end()) return {};
  return {instanceEnd + 1, std::find(instanceEnd + 1, bytes.end(), '\0')};
}

// False also when the property could not be read.
bool Holds(const std::optional<X11Property>& list, std::uint32_t item) {
  return list && std::find(list->items.begin(), list->items.end(), item) != list->items.end();
}

}  // namespace

// A window's title: _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1 when its type is STRING).
struct X11WindowSystem::TitleRequest {
  xcb_get_property_cookie_t netName;
  xcb_get_property_cookie_t name;
};

// Sends both requests without waiting; TakeTitle must take both replies later.
X11WindowSystem::TitleRequest X11WindowSystem::AskTitle(std::uint32_t window) {
  xcb_connection_t* c = x_->xcb();
  return {AskProperty(c, window, x_->Intern("_NET_WM_NAME"), x_->Intern("UTF8_STRING")),
          AskProperty(c, window, XA_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)};
}

// Both replies are taken before either is checked, so neither stays pending. Empty _NET_WM_NAME
// bytes fall back to WM_NAME, which is converted only when typed STRING; any other type is passed
// through unconverted.
std::optional<std::string> X11WindowSystem::TakeTitle(const TitleRequest& request) {
  xcb_connection_t* c = x_->xcb();
  const auto netName = TakeProperty(c, request.netName);
  const auto name = TakeProperty(c, request.name);
  if (!netName || !name) return std::nullopt;
  if (!netName->bytes.empty()) return Text(netName->bytes);
  return name->type == XA_STRING ? Latin1ToUtf8(name->bytes) : Text(name->bytes);
}

X11WindowSystem::X11WindowSystem(std::shared_ptr<X11Connection> connection)
    : x_(std::move(connection)) {
  // The receiver captures this; the destructor clears it, because the shared connection can
  // outlive this object.
  x_->SetEventReceiver([this](const XEvent& event) { Handle(event); });
}

X11WindowSystem::~X11WindowSystem() { x_->SetEventReceiver({}); }

// Only watched windows matter. A change to one of the five properties DescribeAll reads drops the
// kept facts, but the entry stays, so the window remains watched.
void X11WindowSystem::Handle(const XEvent& event) {
  switch (event.type) {
    case PropertyNotify: {
      const auto kept = kept_.find(static_cast<std::uint32_t>(event.xproperty.window));
      if (kept == kept_.end()) break;
      const Atom changed = event.xproperty.atom;
      if (changed == XA_WM_NAME || changed == XA_WM_CLASS || changed == XA_WM_TRANSIENT_FOR ||
          changed == x_->Intern("_NET_WM_NAME") || changed == x_->Intern("WM_STATE")) {
        kept->second.reset();
      }
      break;
    }
    case MapNotify:
    case UnmapNotify:
      // Sent to the window itself as well as to its parent: only its own counts here.
      if (event.xany.window != event.xmap.event) break;
      if (auto kept = kept_.find(static_cast<std::uint32_t>(event.xany.window));
          kept != kept_.end()) {
        kept->second.reset();
      }
      break;
    case DestroyNotify:
      // With structure events selected on the window itself, event equals window; the entry is
      // forgotten entirely, and a later Watch that lists it selects the events again.
      if (event.xdestroywindow.window == event.xdestroywindow.event) {
        kept_.erase(static_cast<std::uint32_t>(event.xdestroywindow.window));
      }
      break;
    default:
      break;
  }
}

// Example: kept {A, B}, listed {B, C}: A has its event mask cleared and is forgotten, B keeps its
// facts, and C is added with no facts and has the events selected.
void X11WindowSystem::Watch(const std::vector<std::uint32_t>& listed) {
  xcb_connection_t* c = x_->xcb();
  for (auto kept = kept_.begin(); kept != kept_.end();) {
    if (std::find(listed.begin(), listed.end(), kept->first) != listed.end()) {
      ++kept;
      continue;
    }
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, kept->first, XCB_CW_EVENT_MASK, &none);
    kept = kept_.erase(kept);
  }
  // Selected before any fact is read, so that no later change goes unseen.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  for (std::uint32_t window : listed) {
    // emplace fails for a window already kept, so its mask is not sent again and its facts stay.
    if (kept_.emplace(window, std::nullopt).second) {
      xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    }
  }
}

void X11WindowSystem::BeginAction() {
  // Only the outermost call clears the sync, so each action starts without a remembered round
  // trip.
  if (actionDepth_++ == 0) actionSync_.reset();
}

void X11WindowSystem::EndAction() {
  // Extra calls at depth 0 are ignored; the outermost end clears the sync so that nothing outlives
  // the action.
  if (actionDepth_ > 0 && --actionDepth_ == 0) actionSync_.reset();
}

void X11WindowSystem::SyncForListing() {
  // The outer optional tells whether this action has synced; the inner one holds the focus that
  // sync reported, which may be none.
  if (actionSync_) return;
  const auto focus = x_->Sync();
  // Outside an action nothing is kept, so every listing makes its own round trip.
  if (actionDepth_ > 0) actionSync_ = focus;
}

std::vector<WindowId> X11WindowSystem::TopLevelWindows() {
  if (x_->display() == nullptr) return {};
  SyncForListing();
  if (x_->HasWindowManager()) {
    const auto stacking = x_->RootWindowList("_NET_CLIENT_LIST_STACKING");
    Watch(stacking);
    // The stacking list runs bottom to top; reversed, the topmost window comes first.
    return {stacking.rbegin(), stacking.rend()};
  }
  // Without a window manager there is no list to keep kept facts current, so every watched window
  // is forgotten.
  Watch({});
  xcb_connection_t* c = x_->xcb();
  const auto tree = Take(xcb_query_tree_reply, c, xcb_query_tree(c, x_->root()));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> asked;
  // All attribute requests go out before any reply is read: one round trip for every child.
  for (int i = 0; i < count; ++i) asked.push_back(xcb_get_window_attributes(c, children[i]));
  std::vector<WindowId> windows;
  for (int i = 0; i < count; ++i) {
    const auto attributes = Take(xcb_get_window_attributes_reply, c, asked[i]);
    // Override-redirect windows and InputOnly windows are not counted as client windows.
    if (attributes && !attributes->override_redirect &&
        attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      windows.push_back(children[i]);
    }
  }
  std::reverse(windows.begin(), windows.end());  // the tree lists the bottom one first
  return windows;
}

std::optional<WindowFacts> X11WindowSystem::Describe(WindowId window) {
  // A one-window batch, so it shares DescribeAll's kept facts.
  return DescribeAll(std::span(&window, 1)).front();
}

std::vector<std::optional<WindowFacts>> X11WindowSystem::DescribeAll(
    std::span<const WindowId> windows) {
  std::vector<std::optional<WindowFacts>> described(windows.size());
  if (x_->display() == nullptr) return described;
  x_->DrainEvents();
  xcb_connection_t* c = x_->xcb();
  struct Asked {
    std::size_t index;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t transientFor, wmState, wmClass;
    TitleRequest title;
  };
  const Atom wmState = x_->Intern("WM_STATE");
  std::vector<Asked> asked;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (auto kept = kept_.find(static_cast<std::uint32_t>(windows[i]));
        kept != kept_.end() && kept->second) {
      described[i] = kept->second;
      continue;
    }
    const auto window = static_cast<xcb_window_t>(windows[i]);
    asked.push_back({i, xcb_get_window_attributes(c, window),
                     AskProperty(c, window, XA_WM_TRANSIENT_FOR, XA_WINDOW),
                     AskProperty(c, window, wmState, wmState),
                     AskProperty(c, window, XA_WM_CLASS, XA_STRING), AskTitle(window)});
  }
  for (const Asked& request : asked) {
    const std::size_t i = request.index;
    // Every reply is read, also those of a window found gone.
    const auto attributes = Take(xcb_get_window_attributes_reply, c, request.attributes);
    const auto transientFor = TakeProperty(c, request.transientFor);
    const auto state = TakeProperty(c, request.wmState);
    const auto wmClass = TakeProperty(c, request.wmClass);
    auto title = TakeTitle(request.title);
    // Window 0, or any failed reply, leaves the entry empty and keeps no facts.
    if (windows[i] == 0 || !attributes || !transientFor || !state || !wmClass || !title) continue;
    WindowFacts facts;
    facts.hasParent = !transientFor->items.empty() && transientFor->items.front() != XCB_NONE;
    const bool normalOrIconic = !state->items.empty() && (state->items.front() == kNormalState ||
                                                          state->items.front() == kIconicState);
    // A window in WM_STATE Normal or Iconic counts as visible even when not viewable, so a
    // minimised window is visible.
    facts.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE || normalOrIconic;
    // No property is read for this: every described window is enabled.
    facts.enabled = true;
    facts.title = std::move(*title);
    facts.className = ClassPart(*wmClass);
    // Changes made after the replies were sent come as events, read before the facts are used.
    if (auto kept = kept_.find(static_cast<std::uint32_t>(windows[i])); kept != kept_.end()) {
      kept->second = facts;
    }
    described[i] = std::move(facts);
  }
  return described;
}

WindowId X11WindowSystem::FindByTitle(std::string_view title) {
  const std::vector<WindowId> windows = TopLevelWindows();
  if (x_->HasWindowManager()) {
    // The listed windows' facts are kept: read once, they serve every later search too.
    const auto described = DescribeAll(windows);
    for (std::size_t i = 0; i < windows.size(); ++i) {
      // The first match in topmost-first order wins; 0 when none matches.
      if (described[i] && described[i]->title == title) return windows[i];
    }
    return 0;
  }
  // Asked on every tick: read the titles alone, all at once. A window that is gone has none.
  std::vector<TitleRequest> asked;
  for (WindowId window : windows) asked.push_back(AskTitle(static_cast<std::uint32_t>(window)));
  WindowId found = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // The loop goes on after a match, so that every reply is taken off the connection.
    if (TakeTitle(asked[i]) == title && found == 0) found = windows[i];
  }
  return found;
}

std::optional<bool> X11WindowSystem::IsMinimised(WindowId id) {
  // Nothing when there is no display, the id is 0, or any of the three reads fails.
  if (x_->display() == nullptr || id == 0) return std::nullopt;
  xcb_connection_t* c = x_->xcb();
  const auto window = static_cast<xcb_window_t>(id);
  const Atom wmState = x_->Intern("WM_STATE");
  const auto attributesAsked = xcb_get_window_attributes(c, window);
  const auto stateAsked = AskProperty(c, window, wmState, wmState);
  const auto netStateAsked = AskProperty(c, window, x_->Intern("_NET_WM_STATE"), XA_ATOM);
  const auto attributes = Take(xcb_get_window_attributes_reply, c, attributesAsked);
  const auto state = TakeProperty(c, stateAsked);
  const auto netState = TakeProperty(c, netStateAsked);
  // The attributes reply serves only to show that the window still exists.
  if (!attributes || !state || !netState) return std::nullopt;
  // Minimised when WM_STATE is Iconic or _NET_WM_STATE holds _NET_WM_STATE_HIDDEN.
  return (!state->items.empty() && state->items.front() == kIconicState) ||
         Holds(netState, static_cast<std::uint32_t>(x_->Intern("_NET_WM_STATE_HIDDEN")));
}

void X11WindowSystem::Restore(WindowId id) {
  if (x_->display() == nullptr || id == 0) return;
  // The focus the action's sync reported may no longer hold, so HasFocus asks again.
  actionSync_.reset();
  // Mapping an iconic window asks its window manager for the normal state.
  xcb_map_window(x_->xcb(), static_cast<xcb_window_t>(id));
  // Flushed so that the request goes out now rather than with the next round trip.
  xcb_flush(x_->xcb());
}

void X11WindowSystem::Activate(WindowId id) {
  if (x_->display() == nullptr || id == 0) return;
  actionSync_.reset();
  xcb_connection_t* c = x_->xcb();
  const auto window = static_cast<xcb_window_t>(id);
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  if (x_->HasWindowManager()) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = static_cast<xcb_atom_t>(x_->Intern("_NET_ACTIVE_WINDOW"));
    event.data.data32[0] = kPagerSource;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks and no propagation, so that the window manager
    // receives the request.
    xcb_send_event(c, 0, static_cast<xcb_window_t>(x_->root()),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  } else {
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(c, window);
    // Without a window manager: raise, map, and focus the window, reverting to its parent.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  }
  xcb_flush(c);
}

// Walks up from the focus window, one round trip a step. Example: focus on child C of top-level W:
// C differs from W, C's parent is W, so the result is true. Reaching None, PointerRoot or the
// root, or a failed query, gives false.
bool X11WindowSystem::FocusIsInside(std::uint32_t window, std::uint32_t focus) {
  xcb_connection_t* c = x_->xcb();
  // Toolkits may give the focus to a window inside their top-level one.
  while (focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != x_->root()) {
    if (focus == window) return true;
    const auto tree = Take(xcb_query_tree_reply, c, xcb_query_tree(c, focus));
    if (!tree) return false;
    focus = tree->parent;
  }
  return false;
}

bool X11WindowSystem::HasFocus(WindowId id) {
  if (x_->display() == nullptr || id == 0) return false;
  xcb_connection_t* c = x_->xcb();
  const auto window = static_cast<std::uint32_t>(id);
  std::uint32_t focus = XCB_NONE;
  // Only a sync that reported a focus is reused; otherwise the focus is asked for.
  if (actionSync_ && *actionSync_) {
    focus = **actionSync_;  // what the action's round trip told, its events handled
  } else {
    const auto asked = Take(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    if (!asked) return false;
    focus = asked->focus;
  }
  // Read after the focus, so that the active window kept is the one of that moment: the
  // window manager's changes before the reply came with it.
  if (x_->HasWindowManager()) {
    const auto active = x_->RootWindowList("_NET_ACTIVE_WINDOW");
    // With a window manager the window must also be the first item of _NET_ACTIVE_WINDOW.
    if (active.empty() || active.front() != window) return false;
  }
  return FocusIsInside(window, focus);
}

bool X11WindowSystem::WaitForFocus(WindowId window, std::chrono::milliseconds limit) {
  if (x_->display() == nullptr) return false;
  // At least one check is made, even with a zero limit. With a 12 ms limit it checks at about 0,
  // 5, 10 and 12 ms, the last sleep cut to 2 ms, then fails.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HasFocus(window)) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kFocusPoll));
  }
}

}  // namespace sv
