// X11 helper for the benches: starts a program and reports when its window
// first shows page content, and hashes or saves a window's pixels.
//
//   xprobe launch [-l LOG] [-s WxH] [-c COLOURS] [-t SECONDS] [-v] -- CMD ARGS...
//     Prints "pid=P window=W map_ms=M paint_ms=T colours=N" once the first
//     top-level window of CMD or of a process under it (matched by
//     _NET_WM_PID, which is then P) holds at least COLOURS
//     distinct pixel values, then stays, idle, as the reaper of CMD and of
//     the processes CMD leaves behind, and ends after the last of them. Times
//     count from just before exec. -s resizes the window as soon as it is
//     mapped.
//   xprobe hash WINDOW            prints a hash of the window's pixels
//   xprobe shot WINDOW FILE.ppm   writes the window's pixels as a PPM
//   xprobe close WINDOW           asks the window to close, as a window
//                                 manager's close button does
//
// Content is detected from XDamage reports (plus a 50 ms fallback poll), so
// the probe costs next to nothing while the program starts.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int xError;

static int onXError(Display* dpy, XErrorEvent* e) {
  (void)dpy;
  xError = e->error_code;
  return 0;
}

static double nowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static XImage* grab(Display* dpy, Window w) {
  XWindowAttributes a;
  xError = 0;
  if (!XGetWindowAttributes(dpy, w, &a) || xError || a.map_state != IsViewable) return NULL;
  XImage* img = XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  XSync(dpy, False);
  if (xError && img) {
    XDestroyImage(img);
    return NULL;
  }
  return img;
}

// Distinct pixel values, counted up to `limit`: a blank window has one or
// two, rendered text brings dozens.
static int distinctColours(XImage* img, int limit) {
  enum { kSlots = 8192 };
  static unsigned long seen[kSlots];
  static unsigned char used[kSlots];
  memset(used, 0, sizeof used);
  int count = 0;
  for (int y = 0; y < img->height; ++y) {
    for (int x = 0; x < img->width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned h = (unsigned)((p * 2654435761u) >> 7) % kSlots;
      while (used[h] && seen[h] != p) h = (h + 1) % kSlots;
      if (used[h]) continue;
      used[h] = 1;
      seen[h] = p;
      if (++count >= limit || count >= kSlots / 2) return count;
    }
  }
  return count;
}

static long windowPid(Display* dpy, Window w) {
  static Atom pidAtom;
  if (!pidAtom) pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = -1;
  xError = 0;
  if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      !xError && data && n == 1 && format == 32) {
    pid = (long)*(unsigned long*)data;
  }
  if (data) XFree(data);
  return pid;
}

// Whether `pid` is `root` or one of its descendants (a wrapper such as
// faketime may stand between the probe and the program).
static int inTree(long pid, long root) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == root) return 1;
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* end = strrchr(buf, ')');
    char state;
    if (!end || sscanf(end + 1, " %c %ld", &state, &pid) != 2) return 0;
  }
  return 0;
}

static int usage(void) {
  fprintf(stderr,
          "usage: xprobe launch [-l LOG] [-s WxH] [-c COLOURS] [-t SECONDS] [-v] -- CMD ARGS...\n"
          "       xprobe hash WINDOW\n"
          "       xprobe shot WINDOW FILE.ppm\n"
          "       xprobe close WINDOW\n");
  return 2;
}

static int launch(int argc, char** argv) {
  const char* log = "/dev/null";
  int width = 0, height = 0, minColours = 24, verbose = 0;
  double timeoutMs = 60000;
  int i = 0;
  for (; i < argc; ++i) {
    if (!strcmp(argv[i], "--")) {
      ++i;
      break;
    }
    if (!strcmp(argv[i], "-v")) {
      verbose = 1;
    } else if (i + 1 < argc && !strcmp(argv[i], "-l")) {
      log = argv[++i];
    } else if (i + 1 < argc && !strcmp(argv[i], "-s")) {
      if (sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage();
    } else if (i + 1 < argc && !strcmp(argv[i], "-c")) {
      minColours = atoi(argv[++i]);
    } else if (i + 1 < argc && !strcmp(argv[i], "-t")) {
      timeoutMs = atof(argv[++i]) * 1e3;
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();

  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "xprobe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(onXError);
  int damageEvent, damageError;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    fprintf(stderr, "xprobe: the X server has no DAMAGE extension\n");
    return 1;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  // WebKit's helpers outlive a killed program for a moment; reaping them
  // here leaves no zombies behind where init does not reap.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  double t0 = nowMs();
  pid_t pid = fork();
  if (pid < 0) {
    perror("xprobe: fork");
    return 1;
  }
  if (pid == 0) {
    setpgid(0, 0);  // one group, so that a timeout can end all of it
    int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (in >= 0) dup2(in, 0);
    close(ConnectionNumber(dpy));
    execvp(argv[i], argv + i);
    _exit(127);
  }

  Window target = 0;
  long owner = pid;
  Damage damage = 0;
  double mapMs = -1;
  int status = 1;
  for (;;) {
    double elapsed = nowMs() - t0;
    if (elapsed > timeoutMs) {
      fprintf(stderr, "xprobe: no content within %.0f s\n", timeoutMs / 1e3);
      kill(-pid, SIGKILL);
      break;
    }
    int wstatus;
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      fprintf(stderr, "xprobe: the program ended before showing content\n");
      break;
    }
    int check = 0;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && !target && !ev.xmap.override_redirect) {
        Window w = ev.xmap.window;
        XWindowAttributes a;
        xError = 0;
        long wpid = windowPid(dpy, w);
        if (!inTree(wpid, pid) || !XGetWindowAttributes(dpy, w, &a) || xError) continue;
        if (a.width < 32 || a.height < 16) continue;  // GTK's helper windows
        target = w;
        owner = wpid;
        mapMs = nowMs() - t0;
        if (width > 0) XResizeWindow(dpy, w, (unsigned)width, (unsigned)height);
        damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
        XSync(dpy, False);
        check = 1;
      } else if (ev.type == damageEvent + XDamageNotify) {
        check = 1;
      }
    }
    if (target) {
      if (damage) XDamageSubtract(dpy, damage, None, None);
      XImage* img = grab(dpy, target);
      if (img) {
        int n = distinctColours(img, minColours);
        double t = nowMs() - t0;
        if (verbose)
          fprintf(stderr, "xprobe: %8.1f ms %dx%d colours %d%s\n", t, img->width, img->height, n,
                  check ? "" : " (poll)");
        XDestroyImage(img);
        if (n >= minColours) {
          printf("pid=%ld window=%lu map_ms=%.1f paint_ms=%.1f colours=%d\n", owner, target, mapMs,
                 t, n);
          fflush(stdout);
          status = 0;
          break;
        }
      }
    }
    struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&pfd, 1, 50);
  }
  if (damage) XDamageDestroy(dpy, damage);
  XCloseDisplay(dpy);
  fclose(stdout);
  while (waitpid(-1, NULL, 0) > 0 || errno == EINTR) {
  }
  return status;
}

static int withWindow(const char* id, Display** dpy, XImage** img) {
  *dpy = XOpenDisplay(NULL);
  if (!*dpy) {
    fprintf(stderr, "xprobe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(onXError);
  *img = grab(*dpy, (Window)strtoul(id, NULL, 0));
  if (!*img) {
    fprintf(stderr, "xprobe: window %s cannot be read\n", id);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (!strcmp(argv[1], "launch")) return launch(argc - 2, argv + 2);
  if (!strcmp(argv[1], "hash") && argc == 3) {
    Display* dpy;
    XImage* img;
    if (withWindow(argv[2], &dpy, &img)) return 1;
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) h = (h ^ XGetPixel(img, x, y)) * 1099511628211ull;
    printf("%016llx\n", (unsigned long long)h);
    return 0;
  }
  if (!strcmp(argv[1], "close") && argc == 3) {
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
      fprintf(stderr, "xprobe: no display\n");
      return 1;
    }
    Window w = (Window)strtoul(argv[2], NULL, 0);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return 0;
  }
  if (!strcmp(argv[1], "shot") && argc == 4) {
    Display* dpy;
    XImage* img;
    if (withWindow(argv[2], &dpy, &img)) return 1;
    FILE* f = fopen(argv[3], "wb");
    if (!f) {
      perror(argv[3]);
      return 1;
    }
    fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
    for (int y = 0; y < img->height; ++y) {
      for (int x = 0; x < img->width; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        unsigned char rgb[3] = {(unsigned char)((p & img->red_mask) >> 16),
                                (unsigned char)((p & img->green_mask) >> 8),
                                (unsigned char)(p & img->blue_mask)};
        fwrite(rgb, 1, 3, f);
      }
    }
    return fclose(f) ? 1 : 0;
  }
  return usage();
}
