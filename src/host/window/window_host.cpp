#include "host/window/window_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

#include "platform/program_exit.h"
#include "platform/stop_signals.h"

namespace host {

namespace {

constexpr int kMaxAutomaticScale = 3;
constexpr int kAudioRate = 44100;
constexpr Sint16 kToneAmplitude = 6000;

struct ExtendedKey {
  SDL_Keycode keycode;
  std::uint8_t scanCode;
};

// Keys that give 0 and then their scan code.
constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, platform::scan::kUp},       {SDLK_DOWN, platform::scan::kDown},   {SDLK_LEFT, platform::scan::kLeft},
    {SDLK_RIGHT, platform::scan::kRight}, {SDLK_PAGEUP, platform::scan::kPgUp}, {SDLK_PAGEDOWN, platform::scan::kPgDn},
    {SDLK_HOME, platform::scan::kHome},   {SDLK_END, platform::scan::kEnd},     {SDLK_INSERT, platform::scan::kIns},
    {SDLK_DELETE, platform::scan::kDel},  {SDLK_F1, platform::scan::kF1},       {SDLK_F2, platform::scan::kF1 + 1},
    {SDLK_F3, platform::scan::kF1 + 2},   {SDLK_F4, platform::scan::kF1 + 3},   {SDLK_F5, platform::scan::kF1 + 4},
    {SDLK_F6, platform::scan::kF1 + 5},   {SDLK_F7, platform::scan::kF1 + 6},   {SDLK_F8, platform::scan::kF1 + 7},
    {SDLK_F9, platform::scan::kF1 + 8},   {SDLK_F10, platform::scan::kF1 + 9},  {SDLK_F11, platform::scan::kF11},
    {SDLK_F12, platform::scan::kF12},
};

// The keypad's keys while Num Lock is off, when they type nothing: the same
// as the dedicated navigation keys.
constexpr ExtendedKey kKeypadNavigationKeys[] = {
    {SDLK_KP_8, platform::scan::kUp},       {SDLK_KP_2, platform::scan::kDown}, {SDLK_KP_4, platform::scan::kLeft},
    {SDLK_KP_6, platform::scan::kRight},    {SDLK_KP_9, platform::scan::kPgUp}, {SDLK_KP_3, platform::scan::kPgDn},
    {SDLK_KP_7, platform::scan::kHome},     {SDLK_KP_1, platform::scan::kEnd},  {SDLK_KP_0, platform::scan::kIns},
    {SDLK_KP_PERIOD, platform::scan::kDel},
};

bool isEnter(SDL_Keycode keycode) { return keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER; }

bool isFullScreenToggle(const SDL_KeyboardEvent& key) {
  return isEnter(key.keysym.sym) && (key.keysym.mod & KMOD_ALT) != 0;
}

std::vector<std::uint8_t> keyBytesOfKeyDown(const SDL_Keysym& keysym) {
  const SDL_Keycode keycode = keysym.sym;
  const bool alt = (keysym.mod & KMOD_ALT) != 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool numLock = (keysym.mod & KMOD_NUM) != 0;

  for (const ExtendedKey& key : kExtendedKeys)
    if (key.keycode == keycode) return {platform::key::kExtended, key.scanCode};
  if (!numLock)
    for (const ExtendedKey& key : kKeypadNavigationKeys)
      if (key.keycode == keycode) return {platform::key::kExtended, key.scanCode};

  if (isEnter(keycode)) return alt ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{platform::key::kEnter};
  if (keycode == SDLK_ESCAPE) return {platform::key::kEsc};
  if (keycode == SDLK_BACKSPACE) return {platform::key::kBackspace};
  if (keycode == SDLK_TAB) return {platform::key::kTab};
  if (ctrl && !alt && keycode >= SDLK_a && keycode <= SDLK_z) return {static_cast<std::uint8_t>(keycode - SDLK_a + 1)};
  // Printable keys arrive as text input, which carries Shift and the layout.
  return {};
}

std::vector<std::uint8_t> keyBytesOfText(const char* text) {
  std::vector<std::uint8_t> bytes;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 32 && byte <= 126) bytes.push_back(byte);
  }
  return bytes;
}

// Wayland's library complains on standard error when it has no place to
// look for a compositor; there it cannot connect anyway.
bool waylandReachable() {
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  return (display && display[0] == '/') || SDL_getenv("XDG_RUNTIME_DIR");
}

// Starts SDL video on a driver that shows a window. SDL would fall back to
// drivers that show nothing when there is no display; those are used only
// when asked for by name (SDL_VIDEODRIVER).
bool startVideo() {
  if (SDL_getenv("SDL_VIDEODRIVER")) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string driver = SDL_GetVideoDriver(i);
    const bool showsNothing = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    if (showsNothing || (driver == "wayland" && !waylandReachable())) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (started) return true;
  }
  SDL_SetError("no display available");
  return false;
}

int automaticScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int fits = std::min(usable.w / platform::kScreenWidth, usable.h / platform::kScreenHeight);
  return std::clamp(fits, 1, kMaxAutomaticScale);
}

// Where the surface goes in an output of the given size: the largest integer
// multiple that fits, centred; scaled down keeping the aspect when even the
// surface's own size does not fit.
SDL_Rect placement(int outputWidth, int outputHeight) {
  const int factor = std::min(outputWidth / platform::kScreenWidth, outputHeight / platform::kScreenHeight);
  int width = platform::kScreenWidth * factor;
  int height = platform::kScreenHeight * factor;
  if (factor < 1) {
    width = std::min(outputWidth, outputHeight * platform::kScreenWidth / platform::kScreenHeight);
    height = width * platform::kScreenHeight / platform::kScreenWidth;
  }
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

}  // namespace

std::vector<std::uint8_t> keyBytesOfEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: return keyBytesOfKeyDown(event.key.keysym);
    case SDL_TEXTINPUT: return keyBytesOfText(event.text.text);
    default: return {};
  }
}

struct WindowHost::Impl {
  Impl(const platform::Surface& shownSurface, ScriptSession& keySession, int scale)
      : surface(shownSurface), session(keySession), requestedScale(scale) {}

  bool open();
  void close();
  bool ending() const { return closeRequested || platform::stopRequested(); }
  void startStopWatcher();
  void stopStopWatcher();
  void show();
  void redraw();
  void handle(const SDL_Event& event);
  void takeWaitingEvents();
  void startTone(int hertz);
  SDL_AudioDeviceID openAudioDevice();
  void stopTone();
  static void fillAudio(void* self, Uint8* stream, int length);

  const platform::Surface& surface;
  ScriptSession& session;
  int requestedScale;

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool fullScreen = false;

  std::deque<std::uint8_t> liveKeys;
  bool closeRequested = false;

  // A stop signal interrupts no wait of SDL's (it goes back to waiting), so
  // a thread waits for the request and turns it into a quit event, which
  // wakes the event wait at once.
  std::thread stopWatcher;
  int watcherDone = -1;  // an eventfd that ends the watcher when the window closes

  // SDL audio runs only while a tone sounds: a silent program then has no
  // audio threads that wake up (SDL's ALSA back-end polls for devices). It
  // is independent of the window, since the start-up check beeps in text
  // mode.
  bool audioUnavailable = false;  // once opening failed, stay silent rather than retry at every tone
  SDL_AudioDeviceID audioDevice = 0;
  std::atomic<int> toneHertz{0};
  int sampleRate = kAudioRate;
  double phase = 0;  // touched by the audio thread only while the device is open
};

bool WindowHost::Impl::open() {
  if (window) return true;
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A 640 x 480 surface scaled by whole pixels needs no GPU: software drawing
  // is exact, and loads no GL driver with its threads (the environment may
  // still choose another renderer).
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const auto fail = [this](const char* reason) {
    std::fprintf(stderr, "prog93: cannot open graphics: %s\n", reason);
    close();
    return false;
  };
  if (!startVideo()) return fail(SDL_GetError());

  const int scale = requestedScale > 0 ? requestedScale : automaticScale();
  window = SDL_CreateWindow("prog93", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, platform::kScreenWidth * scale,
                            platform::kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window) return fail(SDL_GetError());
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) return fail(SDL_GetError());
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, platform::kScreenWidth,
                              platform::kScreenHeight);
  if (!texture) return fail(SDL_GetError());
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  startStopWatcher();
  return true;
}

void WindowHost::Impl::startStopWatcher() {
  if (platform::stopNotifier() < 0 || stopWatcher.joinable()) return;
  watcherDone = ::eventfd(0, EFD_CLOEXEC);
  if (watcherDone < 0) return;
  stopWatcher = std::thread([notifier = platform::stopNotifier(), done = watcherDone] {
    pollfd waits[2] = {{notifier, POLLIN, 0}, {done, POLLIN, 0}};
    while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
    }
    if ((waits[0].revents & POLLIN) && !(waits[1].revents & POLLIN)) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
}

void WindowHost::Impl::stopStopWatcher() {
  if (stopWatcher.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(watcherDone, &one, sizeof one);
    stopWatcher.join();
  }
  if (watcherDone >= 0) ::close(watcherDone);
  watcherDone = -1;
}

void WindowHost::Impl::close() {
  stopStopWatcher();
  stopTone();
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
  if (renderer) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  if (SDL_WasInit(0) != 0) SDL_Quit();
}

// Turns the palette indices into colours and puts them on the window.
void WindowHost::Impl::show() {
  if (!texture) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  const std::vector<std::uint8_t>& indices = surface.pixels();
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* source = indices.data() + static_cast<std::size_t>(y) * platform::kScreenWidth;
    for (int x = 0; x < platform::kScreenWidth; ++x) row[x] = 0xFF000000u | platform::kPaletteRgb[source[x] & 15];
  }
  SDL_UnlockTexture(texture);
  redraw();
}

void WindowHost::Impl::redraw() {
  if (!texture) return;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
  const SDL_Rect target = placement(width, height);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
}

void WindowHost::Impl::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closeRequested = true; return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw();
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: show(); return;
    case SDL_KEYDOWN:
      if (isFullScreenToggle(event.key)) {
        fullScreen = !fullScreen;
        SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        redraw();
        return;
      }
      break;
    default: break;
  }
  for (const std::uint8_t byte : keyBytesOfEvent(event)) liveKeys.push_back(byte);
}

void WindowHost::Impl::takeWaitingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

void WindowHost::Impl::fillAudio(void* self, Uint8* stream, int length) {
  Impl& impl = *static_cast<Impl*>(self);
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const int count = length / static_cast<int>(sizeof(Sint16));
  const int hertz = impl.toneHertz.load();
  const double step = hertz > 0 ? static_cast<double>(hertz) / impl.sampleRate : 0;
  for (int i = 0; i < count; ++i) {
    samples[i] = hertz > 0 ? (impl.phase < 0.5 ? kToneAmplitude : static_cast<Sint16>(-kToneAmplitude)) : 0;
    impl.phase += step;
    if (impl.phase >= 1) impl.phase -= 1;
  }
}

void WindowHost::Impl::startTone(int hertz) {
  toneHertz.store(hertz);
  if (audioDevice || audioUnavailable) return;
  audioDevice = openAudioDevice();
  audioUnavailable = audioDevice == 0;
}

// Opens the default output, already playing the tone; 0 when there is none.
// With no output device at all it is not tried, since opening the default
// one would only make ALSA print its complaints on standard error.
SDL_AudioDeviceID WindowHost::Impl::openAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec obtained{};
  if (SDL_GetNumAudioDevices(0) != 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = kAudioRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &Impl::fillAudio;
    wanted.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  }
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  sampleRate = obtained.freq;
  phase = 0;
  SDL_PauseAudioDevice(device, 0);
  return device;
}

void WindowHost::Impl::stopTone() {
  toneHertz.store(0);
  if (!audioDevice) return;
  SDL_CloseAudioDevice(audioDevice);
  audioDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

WindowHost::WindowHost(const platform::Surface& surface, ScriptSession& session, int scale)
    : impl_(std::make_unique<Impl>(surface, session, scale)) {
  // The stop signals are the program's own (platform/stop_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

WindowHost::~WindowHost() { impl_->close(); }

bool WindowHost::open() { return impl_->open(); }
void WindowHost::close() { impl_->close(); }

std::uint8_t WindowHost::readKey() {
  impl_->show();
  impl_->takeWaitingEvents();
  if (impl_->ending()) platform::endProgram(platform::exit_code::kOk);
  if (const auto key = impl_->session.nextKey()) return *key;
  // Without a window there is no keyboard: end as a closed window does.
  if (!impl_->window || impl_->ending()) platform::endProgram(platform::exit_code::kOk);
  while (impl_->liveKeys.empty()) {
    SDL_Event event;
    if (SDL_WaitEvent(&event)) impl_->handle(event);
    if (impl_->ending()) platform::endProgram(platform::exit_code::kOk);
  }
  const std::uint8_t key = impl_->liveKeys.front();
  impl_->liveKeys.pop_front();
  return key;
}

void WindowHost::sound(int hertz) {
  impl_->session.log().write("sound " + std::to_string(hertz));
  impl_->startTone(hertz);
}

void WindowHost::noSound() {
  impl_->session.log().write("nosound");
  impl_->stopTone();
}

void WindowHost::delay(int milliseconds) {
  impl_->session.log().write("delay " + std::to_string(milliseconds));
  impl_->show();
  if (!impl_->window) {
    SDL_Delay(static_cast<Uint32>(std::max(milliseconds, 0)));
    return;
  }
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::max(milliseconds, 0));
  while (!impl_->ending()) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(deadline - now))) impl_->handle(event);
  }
}

}  // namespace host
