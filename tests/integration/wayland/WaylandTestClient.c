/* A small native Wayland client for the tests: one xdg toplevel with the given app_id and title,
 * white and as large as the compositor asks (sway would centre a smaller one in its tile),
 * that prints every keyboard focus change, key and button it receives on standard output, one
 * line each, as soon as it gets it:
 *   mapped
 *   keymap LAYOUT   (the name of the first layout of each keymap the compositor sends)
 *   focus in | focus out
 *   press KEYSYM mods MODIFIERS | release KEYSYM mods MODIFIERS
 *     (MODIFIERS: shift+ctrl... or none)
 *   button left|right press|release at X Y
 *   minimise asked   (on SIGUSR1, once it asked the compositor to minimise it)
 * Usage: sv_wayland_client APP_ID TITLE */
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "xdg-shell-client.h"

/* Size used when the last toplevel configure left the choice to the client. */
enum { kWidth = 320, kHeight = 240 }; /* until the compositor asks for a size */

/* All client state, passed as the data pointer to every listener, so each callback reaches the
   results of the others through it. */
struct client {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* shell;
  struct wl_seat* seat;
  struct wl_keyboard* keyboard;
  struct wl_pointer* pointer;
  struct wl_surface* surface;
  struct wl_buffer* buffer;
  int width, height;               /* of the buffer */
  int wanted_width, wanted_height; /* from the last toplevel configure; 0: ours to choose */
  struct xkb_context* xkb;
  struct xkb_keymap* keymap;
  struct xkb_state* state;
  /* Set on the first surface configure, so "mapped" is printed only once. */
  int mapped;
  /* Set by toplevel_close; main's loop ends when it sees it. */
  int closed;
  /* Last pointer position in surface coordinates, taken from enter and motion events; button lines
     report it. */
  double x, y;
};

/* Flushes every line, so the test reading the pipe sees it at once rather than when stdio's buffer
   fills. */
static void say(const char* line) {
  fputs(line, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

static struct wl_buffer* white_buffer(struct wl_shm* shm, int width, int height) {
  /* Four bytes per XRGB8888 pixel: 320 by 240 gives a stride of 1280 and 307200 bytes. */
  const int stride = width * 4, size = stride * height;
  int fd = memfd_create("sv-wayland-client", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) < 0) return NULL;
  void* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return NULL;
  /* Setting every byte to 0xff makes each pixel white; XRGB8888 ignores the padding byte. */
  memset(pixels, 0xff, size);
  munmap(pixels, size);
  struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  struct wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

/* keyboard */

static void keymap_event(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd,
                         uint32_t size) {
  struct client* c = data;
  (void)keyboard;
  /* Only text XKB keymaps are understood. Any other format's fd is closed, and the earlier keymap
     stays in use. */
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
  /* The mapping stays valid after the fd is closed. */
  close(fd);
  if (text == MAP_FAILED) return;
  struct xkb_keymap* keymap = xkb_keymap_new_from_string(c->xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == NULL) {
    say("error keymap");
    return;
  }
  /* The state is rebuilt from the new keymap, so modifiers read as released until the next
     modifiers event updates them. */
  if (c->state) xkb_state_unref(c->state);
  if (c->keymap) xkb_keymap_unref(c->keymap);
  c->keymap = keymap;
  const char* layout = xkb_keymap_layout_get_name(keymap, 0);
  printf("keymap %s\n", layout != NULL ? layout : "(unnamed)");
  fflush(stdout);
  c->state = xkb_state_new(keymap);
}

static void enter_event(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                        struct wl_surface* surface, struct wl_array* keys) {
  (void)data, (void)keyboard, (void)serial, (void)surface, (void)keys;
  say("focus in");
}

static void leave_event(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                        struct wl_surface* surface) {
  (void)data, (void)keyboard, (void)serial, (void)surface;
  say("focus out");
}

static void key_event(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                      uint32_t key, uint32_t state) {
  struct client* c = data;
  (void)keyboard, (void)serial, (void)time;
  /* Keys that arrive before any usable keymap print nothing. */
  if (c->state == NULL) return;
  char name[64] = "";
  /* Wayland sends evdev key codes, and xkb key codes are 8 higher. The keysym depends on the
     current state, so shift turns p into P. */
  xkb_keysym_get_name(xkb_state_key_get_one_sym(c->state, key + 8), name, sizeof name);
  static const struct {
    const char* modifier;
    const char* shown;
  } modifiers[] = {{XKB_MOD_NAME_SHIFT, "shift"},
                   {XKB_MOD_NAME_CTRL, "ctrl"},
                   {XKB_MOD_NAME_ALT, "alt"},
                   {XKB_MOD_NAME_LOGO, "super"}};
  /* Large enough for the longest result, shift+ctrl+alt+super, which is 20 characters. */
  char mods[64] = "";
  /* The table's order fixes the output: Ctrl and Alt together always print as ctrl+alt. */
  for (size_t i = 0; i < sizeof modifiers / sizeof modifiers[0]; ++i) {
    /* Effective modifiers combine held, latched and locked ones. The call returns -1 for a name
       the keymap lacks, hence the test for > 0. */
    if (xkb_state_mod_name_is_active(c->state, modifiers[i].modifier, XKB_STATE_MODS_EFFECTIVE) >
        0) {
      if (mods[0] != '\0') strcat(mods, "+");
      strcat(mods, modifiers[i].shown);
    }
  }
  printf("%s %s mods %s\n", state == WL_KEYBOARD_KEY_STATE_PRESSED ? "press" : "release", name,
         mods[0] != '\0' ? mods : "none");
  fflush(stdout);
}

static void modifiers_event(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                            uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  struct client* c = data;
  (void)keyboard, (void)serial;
  /* The modifiers event, not the key events, drives the modifier state; the group is passed as the
     locked layout. */
  if (c->state) xkb_state_update_mask(c->state, depressed, latched, locked, 0, 0, group);
}

static void repeat_event(void* data, struct wl_keyboard* keyboard, int32_t rate, int32_t delay) {
  (void)data, (void)keyboard, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener keyboard_listener = {
    keymap_event, enter_event, leave_event, key_event, modifiers_event, repeat_event};

/* pointer */

static void pointer_enter(void* data, struct wl_pointer* pointer, uint32_t serial,
                          struct wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  struct client* c = data;
  (void)pointer, (void)serial, (void)surface;
  c->x = wl_fixed_to_double(x);
  c->y = wl_fixed_to_double(y);
  /* Coordinates are truncated to whole pixels. */
  printf("pointer in %d %d\n", (int)c->x, (int)c->y);
  fflush(stdout);
}

static void pointer_leave(void* data, struct wl_pointer* pointer, uint32_t serial,
                          struct wl_surface* surface) {
  (void)data, (void)pointer, (void)serial, (void)surface;
  say("pointer out");
}

static void pointer_motion(void* data, struct wl_pointer* pointer, uint32_t time, wl_fixed_t x,
                           wl_fixed_t y) {
  struct client* c = data;
  (void)pointer, (void)time;
  /* Motion only records the position and prints nothing. */
  c->x = wl_fixed_to_double(x);
  c->y = wl_fixed_to_double(y);
}

static void pointer_button(void* data, struct wl_pointer* pointer, uint32_t serial, uint32_t time,
                           uint32_t button, uint32_t state) {
  struct client* c = data;
  (void)pointer, (void)serial, (void)time;
  /* Buttons other than left and right print as "other". */
  printf("button %s %s at %d %d\n",
         button == BTN_LEFT    ? "left"
         : button == BTN_RIGHT ? "right"
                               : "other",
         state == WL_POINTER_BUTTON_STATE_PRESSED ? "press" : "release", (int)c->x, (int)c->y);
  fflush(stdout);
}

static void pointer_axis(void* data, struct wl_pointer* pointer, uint32_t time, uint32_t axis,
                         wl_fixed_t value) {
  (void)data, (void)pointer, (void)time, (void)axis, (void)value;
}

static const struct wl_pointer_listener pointer_listener = {.enter = pointer_enter,
                                                            .leave = pointer_leave,
                                                            .motion = pointer_motion,
                                                            .button = pointer_button,
                                                            .axis = pointer_axis};

/* seat, shell and globals */

static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
  struct client* c = data;
  /* Each device is requested once; later capability events with the same bit keep the first one. */
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && c->keyboard == NULL) {
    c->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(c->keyboard, &keyboard_listener, c);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && c->pointer == NULL) {
    c->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(c->pointer, &pointer_listener, c);
  }
}

static void seat_name(void* data, struct wl_seat* seat, const char* name) {
  (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static void shell_ping(void* data, struct xdg_wm_base* shell, uint32_t serial) {
  (void)data;
  /* Answering the ping keeps the compositor from treating the client as unresponsive. */
  xdg_wm_base_pong(shell, serial);
}

static const struct xdg_wm_base_listener shell_listener = {shell_ping};

static void surface_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
  struct client* c = data;
  /* The configure is acknowledged before the commit that answers it. */
  xdg_surface_ack_configure(surface, serial);
  /* A 0 from the toplevel configure leaves the choice to the client, which then uses 320 by 240. */
  const int width = c->wanted_width > 0 ? c->wanted_width : kWidth;
  const int height = c->wanted_height > 0 ? c->wanted_height : kHeight;
  /* The buffer is recreated only when the size changes; otherwise the same white buffer is
     attached again. */
  if (c->buffer == NULL || width != c->width || height != c->height) {
    if (c->buffer) wl_buffer_destroy(c->buffer);
    c->buffer = white_buffer(c->shm, width, height);
    c->width = width;
    c->height = height;
  }
  wl_surface_attach(c->surface, c->buffer, 0, 0);
  wl_surface_damage(c->surface, 0, 0, width, height);
  wl_surface_commit(c->surface);
  if (!c->mapped) {
    c->mapped = 1;
    say("mapped");
  }
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                               int32_t height, struct wl_array* states) {
  struct client* c = data;
  (void)toplevel, (void)states;
  /* The xdg_surface configure that follows this event in the same sequence uses these sizes. */
  c->wanted_width = width;
  c->wanted_height = height;
}

static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
  (void)toplevel;
  ((struct client*)data)->closed = 1;
}

static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  struct client* c = data;
  (void)version;
  /* Binding the seat at version 1 keeps its keyboard and pointer at version 1, so only the events
     these listeners define are sent. */
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    c->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    c->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    c->shell = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(c->shell, &shell_listener, c);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && c->seat == NULL) {
    c->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    wl_seat_add_listener(c->seat, &seat_listener, c);
  }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(int argc, char** argv) {
  /* Exit status 2 means wrong usage; 1 means a missing display or global. */
  if (argc != 3) {
    fprintf(stderr, "usage: %s APP_ID TITLE\n", argv[0]);
    return 2;
  }
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "sv_wayland_client: cannot connect to the Wayland display\n");
    return 1;
  }
  struct client c = {0};
  c.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &c);
  /* One roundtrip delivers every global. The seat's capabilities and keymap arrive later, inside
     the loop. */
  wl_display_roundtrip(display);
  if (c.compositor == NULL || c.shm == NULL || c.shell == NULL) {
    fprintf(stderr,
            "sv_wayland_client: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  c.surface = wl_compositor_create_surface(c.compositor);
  struct xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(c.shell, c.surface);
  xdg_surface_add_listener(shell_surface, &surface_listener, &c);
  struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, &c);
  xdg_toplevel_set_app_id(toplevel, argv[1]);
  xdg_toplevel_set_title(toplevel, argv[2]);
  /* The first commit carries no buffer; it asks the compositor for the configure that
     surface_configure answers. */
  wl_surface_commit(c.surface);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  /* SIGUSR1 is blocked so it is never delivered as a signal, which would end the process, and is
     read from the signalfd instead. */
  sigprocmask(SIG_BLOCK, &signals, NULL);
  struct pollfd events[2] = {{wl_display_get_fd(display), POLLIN, 0},
                             {signalfd(-1, &signals, SFD_CLOEXEC), POLLIN, 0}};
  while (!c.closed) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    /* Requests are flushed before sleeping so the compositor sees them. */
    wl_display_flush(display);
    if (poll(events, 2, -1) < 0) {
      /* Each prepare_read must be matched by read_events or cancel_read before the next one. */
      wl_display_cancel_read(display);
      continue;
    }
    /* The compositor hung up or the socket failed. */
    if (events[0].revents & (POLLERR | POLLHUP)) break;
    if (events[0].revents & POLLIN) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) break;
    if (events[1].revents & POLLIN) {
      struct signalfd_siginfo info;
      /* Each signal read asks the compositor once to minimise the window and prints the line the
         test waits for. */
      if (read(events[1].fd, &info, sizeof info) == sizeof info) {
        xdg_toplevel_set_minimized(toplevel);
        say("minimise asked");
      }
    }
  }
  wl_display_disconnect(display);
  return 0;
}
