/* A weston module for the end-to-end tests: a seat with a keyboard and a
 * pointer whose input comes from a named pipe, so that keys and clicks reach
 * the program the way a person's do, through the compositor, its focus rules
 * and its seat.
 *
 *   weston --modules=.../karmola-weston-input.so ...
 *
 * The pipe is $KARMOLA_WESTON_INPUT; one command a line:
 *   key CODE down|up       an evdev key code (KEY_F11 is 87)
 *   move X Y               the pointer to X,Y in the output's coordinates
 *   button CODE down|up    an evdev button code (BTN_LEFT is 272)
 *   close                  the compositor's close request to the window with
 *                          the keyboard focus
 *   mark TEXT              writes TEXT to $KARMOLA_WESTON_INPUT.done once
 *                          every command before it was carried out
 *   focus                  writes the label of the surface with the keyboard
 *                          focus there (weston's own, e.g. xdg_toplevel 'Karmola-…')
 *   active                 writes there "active" when the window with the
 *                          keyboard shows itself active (it has acknowledged
 *                          and drawn the state), "inactive" otherwise
 *   windows                writes there a line for every surface shown on
 *                          the output but the shell's own, top first:
 *                          LABEL<TAB>X Y W H (the surface's, on the output)
 *
 * The seat's keymap is the compositor's, set in weston.ini's [keyboard].
 *
 * Only a few libweston calls that a backend makes are not in its installed
 * headers; they are declared here as the library exports them. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <wayland-server.h>

enum karmola_key_state_update { KARMOLA_STATE_UPDATE_AUTOMATIC = 0 };

void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec,
                      const char* seat_name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
int weston_seat_init_pointer(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum karmola_key_state_update update_state);
void notify_motion_absolute(struct weston_seat* seat, const struct timespec* time, double x,
                            double y);
void notify_button(struct weston_seat* seat, const struct timespec* time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat* seat);

struct input {
  struct weston_compositor* compositor;
  struct weston_seat seat;
  int fd;
  char* done_path;
  char line[4096];
  size_t used;
};

static void now(struct timespec* time) { weston_compositor_get_time(time); }

/* The answer file is written whole, then renamed over the old one, so that
 * a reader never sees half an answer. */
static FILE* open_answer(struct input* input, char* tmp, size_t size) {
  snprintf(tmp, size, "%s.tmp", input->done_path);
  return fopen(tmp, "w");
}

static void close_answer(struct input* input, FILE* f, const char* tmp) {
  fclose(f);
  rename(tmp, input->done_path);
}

static void write_done(struct input* input, const char* text) {
  char tmp[4200];
  FILE* f = open_answer(input, tmp, sizeof tmp);
  if (!f) return;
  fprintf(f, "%s\n", text);
  close_answer(input, f, tmp);
}

static void label_of(struct weston_surface* surface, char* buf, size_t size) {
  buf[0] = '\0';
  if (surface && surface->get_label) surface->get_label(surface, buf, size);
  if (buf[0] == '\0')
    snprintf(buf, size, "%s", surface && surface->role_name ? surface->role_name : "");
  for (char* c = buf; *c; ++c)
    if (*c == '\n' || *c == '\t') *c = ' ';
}

static void write_focus(struct input* input) {
  char tmp[4200], label[1024];
  struct weston_keyboard* keyboard = weston_seat_get_keyboard(&input->seat);
  label_of(keyboard ? keyboard->focus : NULL, label, sizeof label);
  FILE* f = open_answer(input, tmp, sizeof tmp);
  if (!f) return;
  fprintf(f, "%s\n", label);
  close_answer(input, f, tmp);
}

/* Whether the window with the keyboard shows itself active: it has taken
 * the compositor's word that it is (acknowledged and drawn with it), which
 * is when Qt makes it the active window. Keys that come before that reach a
 * window that Qt still thinks inactive. */
static void write_active(struct input* input) {
  char tmp[4200];
  struct weston_keyboard* keyboard = weston_seat_get_keyboard(&input->seat);
  struct weston_surface* surface = keyboard ? keyboard->focus : NULL;
  const bool active =
      surface && weston_surface_is_desktop_surface(surface) &&
      weston_desktop_surface_get_activated(weston_surface_get_desktop_surface(surface));
  FILE* f = open_answer(input, tmp, sizeof tmp);
  if (!f) return;
  fprintf(f, "%s\n", active ? "active" : "inactive");
  close_answer(input, f, tmp);
}

static void write_windows(struct input* input) {
  char tmp[4200], label[1024];
  FILE* f = open_answer(input, tmp, sizeof tmp);
  if (!f) return;
  /* Every view the compositor draws, popups included (they hang on their
   * parent's view, outside the shell's layers), top first. */
  struct weston_view* view;
  wl_list_for_each(view, &input->compositor->view_list, link) {
    struct weston_surface* surface = view->surface;
    if (!weston_view_is_mapped(view)) continue;
    label_of(surface, label, sizeof label);
    if (strcmp(label, "cursor") == 0 || strncmp(label, "background for output", 21) == 0 ||
        strncmp(label, "panel for output", 16) == 0)
      continue;
    float x = 0, y = 0;
    weston_view_to_global_float(view, 0, 0, &x, &y);
    fprintf(f, "%s\t%d %d %d %d\n", label, (int)x, (int)y, surface->width, surface->height);
  }
  close_answer(input, f, tmp);
}

static void close_focused(struct input* input) {
  struct weston_keyboard* keyboard = weston_seat_get_keyboard(&input->seat);
  if (!keyboard || !keyboard->focus) {
    weston_log("karmola input: close: no window has the focus\n");
    return;
  }
  struct weston_surface* surface = keyboard->focus;
  if (!weston_surface_is_desktop_surface(surface)) {
    weston_log("karmola input: close: the focus is no window\n");
    return;
  }
  weston_desktop_surface_close(weston_surface_get_desktop_surface(surface));
}

static void run(struct input* input, char* line) {
  char word[32] = "", arg[4096] = "";
  unsigned code = 0;
  double x = 0, y = 0;
  struct timespec time;
  now(&time);
  if (sscanf(line, "key %u %31s", &code, word) == 2) {
    notify_key(
        &input->seat, &time, code,
        strcmp(word, "down") == 0 ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
        KARMOLA_STATE_UPDATE_AUTOMATIC);
  } else if (sscanf(line, "move %lf %lf", &x, &y) == 2) {
    notify_motion_absolute(&input->seat, &time, x, y);
    notify_pointer_frame(&input->seat);
  } else if (sscanf(line, "button %u %31s", &code, word) == 2) {
    notify_button(&input->seat, &time, (int32_t)code,
                  strcmp(word, "down") == 0 ? WL_POINTER_BUTTON_STATE_PRESSED
                                            : WL_POINTER_BUTTON_STATE_RELEASED);
    notify_pointer_frame(&input->seat);
  } else if (strcmp(line, "close") == 0) {
    close_focused(input);
  } else if (strcmp(line, "focus") == 0) {
    write_focus(input);
  } else if (strcmp(line, "active") == 0) {
    write_active(input);
  } else if (strcmp(line, "windows") == 0) {
    write_windows(input);
  } else if (sscanf(line, "mark %4095[^\n]", arg) == 1) {
    write_done(input, arg);
  } else if (line[0] != '\0') {
    weston_log("karmola input: not a command: %s\n", line);
  }
}

static int readable(int fd, uint32_t mask, void* data) {
  struct input* input = data;
  (void)mask;
  for (;;) {
    ssize_t n = read(fd, input->line + input->used, sizeof input->line - 1 - input->used);
    if (n <= 0) break;
    input->used += (size_t)n;
    char* start = input->line;
    char* end;
    while ((end = memchr(start, '\n', input->used - (size_t)(start - input->line))) != NULL) {
      *end = '\0';
      run(input, start);
      start = end + 1;
    }
    input->used -= (size_t)(start - input->line);
    memmove(input->line, start, input->used);
    if (input->used == sizeof input->line - 1) input->used = 0; /* a line too long: dropped */
  }
  return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
  (void)argc;
  (void)argv;
  const char* path = getenv("KARMOLA_WESTON_INPUT");
  if (!path || !*path) {
    weston_log("karmola input: KARMOLA_WESTON_INPUT is not set\n");
    return -1;
  }
  struct input* input = calloc(1, sizeof *input);
  if (!input) return -1;
  input->compositor = compositor;
  if (mkfifo(path, 0600) < 0 && errno != EEXIST) {
    weston_log("karmola input: cannot make %s: %s\n", path, strerror(errno));
    free(input);
    return -1;
  }
  /* Open for writing too, so that a writer closing it never ends the input. */
  input->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (input->fd < 0) {
    weston_log("karmola input: cannot open %s: %s\n", path, strerror(errno));
    free(input);
    return -1;
  }
  size_t length = strlen(path) + sizeof ".done";
  input->done_path = malloc(length);
  if (!input->done_path) return -1;
  snprintf(input->done_path, length, "%s.done", path);

  weston_seat_init(&input->seat, compositor, "karmola-seat");
  weston_seat_init_pointer(&input->seat);
  weston_seat_init_keyboard(&input->seat, NULL);
  wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), input->fd,
                       WL_EVENT_READABLE, readable, input);
  weston_log("karmola input: reading %s\n", path);
  return 0;
}
