// Compiles, links and renders every test material's shaders with Mesa's llvmpipe through EGL's
// surfaceless platform (no window system), in every scene, and compares each rendered pixel with
// the CPU evaluator: at most one step of 8 bits per channel. Exits 77 (skipped) when no EGL
// display or context can be made, or 1 when the environment variable CI is "true".
//
// Usage: material_mesa_render <stubs file>
// Prototypes only for decltype: every function is fetched through eglGetProcAddress.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/nameplate/material/glsl/shader_materials.hpp"
#include "core/nameplate/material/glsl/shader_scene.hpp"
#include "nameplate/format/material_dialect_issues.hpp"
#include "nameplate/material/cpu/material_region.hpp"
#include "nameplate/material/glsl/dialect_texts.hpp"
#include "nameplate/material/glsl/fragment_shader.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/material/uniforms/uniform_layout.hpp"

namespace {

using namespace brisklume;

// One list drives both the pointer declarations and load_functions, so a GL call added here gets
// its p_ pointer and its lookup together. It also becomes mandatory: one name that cannot be
// fetched makes load_functions return false.
#define GL_FUNCTIONS(X)        \
  X(glCreateShader)            \
  X(glShaderSource)            \
  X(glCompileShader)           \
  X(glGetShaderiv)             \
  X(glGetShaderInfoLog)        \
  X(glCreateProgram)           \
  X(glAttachShader)            \
  X(glLinkProgram)             \
  X(glGetProgramiv)            \
  X(glGetProgramInfoLog)       \
  X(glUseProgram)              \
  X(glDeleteShader)            \
  X(glDeleteProgram)           \
  X(glGenBuffers)              \
  X(glDeleteBuffers)           \
  X(glBindBuffer)              \
  X(glBufferData)              \
  X(glBindBufferBase)          \
  X(glGetUniformBlockIndex)    \
  X(glUniformBlockBinding)     \
  X(glGetUniformLocation)      \
  X(glUniform1i)               \
  X(glUniform1f)               \
  X(glUniform2f)               \
  X(glUniform4fv)              \
  X(glUniform4iv)              \
  X(glUniformMatrix4fv)        \
  X(glGenVertexArrays)         \
  X(glDeleteVertexArrays)      \
  X(glBindVertexArray)         \
  X(glGetAttribLocation)       \
  X(glEnableVertexAttribArray) \
  X(glVertexAttribPointer)     \
  X(glVertexAttrib4f)          \
  X(glVertexAttribI4i)         \
  X(glGenTextures)             \
  X(glDeleteTextures)          \
  X(glBindTexture)             \
  X(glTexImage2D)              \
  X(glTexParameteri)           \
  X(glActiveTexture)           \
  X(glGenFramebuffers)         \
  X(glDeleteFramebuffers)      \
  X(glBindFramebuffer)         \
  X(glFramebufferTexture2D)    \
  X(glCheckFramebufferStatus)  \
  X(glViewport)                \
  X(glClearColor)              \
  X(glClear)                   \
  X(glDrawArrays)              \
  X(glReadPixels)              \
  X(glPixelStorei)             \
  X(glDisable)                 \
  X(glGetError)

// The decltype operand is not evaluated, so naming the prototype gives the exact pointer type
// without making the program link against a GL library.
#define DECLARE(name) decltype(&::name) p_##name = nullptr;
GL_FUNCTIONS(DECLARE)
#undef DECLARE
// Compatibility-profile drawing of the compat_130 quad.
void (*p_glBegin)(GLenum) = nullptr;
void (*p_glEnd)() = nullptr;
void (*p_glVertex3f)(GLfloat, GLfloat, GLfloat) = nullptr;
void (*p_glColor4f)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
void (*p_glMultiTexCoord2f)(GLenum, GLfloat, GLfloat) = nullptr;

// Has to run with a context current, which is why main calls it after eglMakeCurrent, and again
// for each context. The result covers the GL_FUNCTIONS names; the five immediate-mode pointers
// below are left out of it because core and ES contexts do not offer those calls.
bool load_functions() {
  bool ok = true;
// The assignment stands before the test, so every pointer is fetched even after an earlier one
// came back null.
#define LOAD(name)                                                          \
  p_##name = reinterpret_cast<decltype(&::name)>(eglGetProcAddress(#name)); \
  ok = ok && p_##name != nullptr;
  GL_FUNCTIONS(LOAD)
#undef LOAD
  p_glBegin = reinterpret_cast<void (*)(GLenum)>(eglGetProcAddress("glBegin"));
  p_glEnd = reinterpret_cast<void (*)()>(eglGetProcAddress("glEnd"));
  p_glVertex3f =
      reinterpret_cast<void (*)(GLfloat, GLfloat, GLfloat)>(eglGetProcAddress("glVertex3f"));
  p_glColor4f = reinterpret_cast<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>(
      eglGetProcAddress("glColor4f"));
  p_glMultiTexCoord2f =
      reinterpret_cast<void (*)(GLenum, GLfloat, GLfloat)>(eglGetProcAddress("glMultiTexCoord2f"));
  return ok;
}

// Size of the render target and of the pixel buffer read back from it. compare_with_cpu walks the
// CPU pixels with the same index and derives x and y from kWidth, so the CPU region must have this
// row width and no more pixels than the target.
constexpr int kWidth = testing::kShaderAreaWidth;
constexpr int kHeight = testing::kShaderAreaHeight;

// The kinds of context main creates, one after another; each runs the dialects that api_of assigns
// to it.
enum class Api { core, compat, es };

// A dialect not named here falls through to the core context, so a new one meant for another API
// needs its own line.
Api api_of(ShaderDialect dialect) {
  if (dialect == ShaderDialect::compat_130) return Api::compat;
  if (dialect == ShaderDialect::es_300) return Api::es;
  return Api::core;
}

// A missing EGL display or GL context skips the check, except on CI, where the check must run.
int missing_tool_status() {
  // The null test comes first because a string_view must not be built from a null pointer. The
  // match is exact: CI=1 or CI=TRUE still gives 77.
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true" ? 1 : 77;
}

// Splits the stubs file into sections keyed by name. A "//! " line starts a section and the lines
// after it are its text; lines before the first such header are dropped, and a repeated name
// appends to its earlier section. A file that cannot be opened yields an empty map, which surfaces
// later as a failed lookup in inline_includes.
std::map<std::string, std::string> read_stubs(const char* path) {
  std::ifstream in(path);
  std::map<std::string, std::string> stubs;
  std::string line;
  std::string name;
  while (std::getline(in, line)) {
    if (line.rfind("//! ", 0) == 0) {
      // The marker is four characters long with its space, so "//! fog.glsl" opens the section
      // "fog.glsl".
      name = line.substr(4);
    } else if (!name.empty()) {
      stubs[name] += line + "\n";
    }
  }
  return stubs;
}

// Makes a single pass over the text: a stub is pasted as it stands, so an include inside a stub is
// not expanded. An include must start in the first column to be recognised.
std::string inline_includes(const std::string& text,
                            const std::map<std::string, std::string>& stubs) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  const std::string prefix = "#include <minecraft:";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) {
      // Cuts the name out between the 20-character prefix and the closing bracket: "#include
      // <minecraft:fog.glsl>" has 29 characters, so substr(20, 8) gives "fog.glsl". The bracket
      // has to be the last character of the line. A name without a stub makes at() throw, and
      // nothing here catches it, so the run ends there.
      out += stubs.at(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    } else {
      out += line + "\n";
    }
  }
  return out;
}

// Returns a shader the caller must delete, or 0 after deleting it and appending the compiler's
// messages to the log. Appending lets build_program collect the messages of both stages in one
// string.
GLuint compile(GLenum stage, const std::string& text, std::string& log) {
  const GLuint shader = p_glCreateShader(stage);
  const char* source = text.c_str();
  p_glShaderSource(shader, 1, &source, nullptr);
  p_glCompileShader(shader);
  GLint ok = 0;
  p_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Longer logs are cut to what fits with the terminator; the zero fill makes an empty log read
    // as an empty string.
    std::array<char, 4096> buffer{};
    p_glGetShaderInfoLog(shader, buffer.size(), nullptr, buffer.data());
    log += buffer.data();
    p_glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// A default-constructed value means success, so "return {};" reports a pass and the message
// matters only when ok is false.
struct Outcome {
  bool ok = true;
  std::string message;
};

// The material's shader pair compiled and linked, or 0 with the log in `message`.
GLuint build_program(const testing::ShaderMaterial& material, ShaderDialect dialect,
                     const std::map<std::string, std::string>& stubs, std::string& message) {
  std::string fragment_text =
      generate_fragment_shader(build_shader_request(material.graph, dialect));
  std::string vertex_text(vertex_shader(dialect));
  // This dialect's texts contain include lines that GLSL itself does not resolve, so they are
  // replaced from the stubs first; the other dialects' texts go to the compiler as generated.
  if (dialect == ShaderDialect::core_330) {
    fragment_text = inline_includes(fragment_text, stubs);
    vertex_text = inline_includes(vertex_text, stubs);
  }
  std::string log;
  // Both stages are compiled before either result is tested, so one run reports the errors of
  // both.
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_text, log);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_text, log);
  if (vertex == 0 || fragment == 0) {
    if (vertex != 0) p_glDeleteShader(vertex);
    if (fragment != 0) p_glDeleteShader(fragment);
    message = "compile failed\n" + log;
    return 0;
  }
  const GLuint program = p_glCreateProgram();
  p_glAttachShader(program, vertex);
  p_glAttachShader(program, fragment);
  p_glLinkProgram(program);
  GLint linked = 0;
  p_glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
  // here covers the linked and the failed path alike.
  p_glDeleteShader(vertex);
  p_glDeleteShader(fragment);
  if (!linked) {
    std::array<char, 4096> buffer{};
    p_glGetProgramInfoLog(program, buffer.size(), nullptr, buffer.data());
    p_glDeleteProgram(program);
    message = std::string("link failed\n") + buffer.data();
    return 0;
  }
  return program;
}

// The caller owns the returned name. glBufferData copies the bytes, so the source may be a local
// of the caller, as it is in set_uniforms.
GLuint make_buffer(const void* data, std::size_t bytes) {
  GLuint buffer = 0;
  p_glGenBuffers(1, &buffer);
  p_glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  p_glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  return buffer;
}

// The GL objects of one draw, deleted when it ends.
struct DrawObjects {
  // Holds the uniform blocks' buffers and, outside the compat path, the vertex buffer.
  std::vector<GLuint> buffers;
  // Holds the material's textures, the light map and the texture being rendered to.
  std::vector<GLuint> textures;
  GLuint framebuffer = 0;
  GLuint array = 0;

  // Not copyable: two copies would delete the same GL names twice.
  DrawObjects() = default;
  DrawObjects(const DrawObjects&) = delete;
  DrawObjects& operator=(const DrawObjects&) = delete;
  // Runs on every return from draw, the early error return included, and needs the context still
  // current. The framebuffer is unbound before it and its colour texture are deleted. A name of 0
  // or an empty vector means the object was not created.
  ~DrawObjects() {
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framebuffer != 0) p_glDeleteFramebuffers(1, &framebuffer);
    if (!textures.empty()) {
      p_glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }
    if (!buffers.empty()) p_glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    if (array != 0) p_glDeleteVertexArrays(1, &array);
  }
};

void set_uniforms(GLuint program, const MaterialGraph& graph, ShaderDialect dialect,
                  const MaterialUniformInput& input, DrawObjects& objects) {
  // One array of 32-bit words is the source for both routes: uploaded whole as the
  // NameplateMaterial block, or sliced into loose uniforms further down. Names the program does
  // not have are skipped, which lets this function serve all dialects.
  std::vector<std::uint32_t> words(material_uniform_words(graph));
  write_material_uniforms(graph, input, words);
  const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Laid out by float index: 0 to 15 a matrix, 16 to 19 the colour modulator, 20 to 23 left at
  // zero, 24 to 39 a second matrix. The gap puts the second matrix at byte 24 * 4 = 96, so the
  // indices must keep matching the block declaration in the shader text.
  std::array<float, 40> transforms{};
  std::memcpy(transforms.data(), identity.data(), sizeof(identity));
  for (int i = 16; i < 20; ++i) transforms[i] = 1.0f;  // ColorModulator
  std::memcpy(transforms.data() + 24, identity.data(), sizeof(identity));
  // Distances of 1e9 and more keep fog away from a quad whose corners lie within one unit of the
  // origin, so it cannot tint pixels that are compared with the CPU result. The loose FogStart and
  // FogEnd below use the same 1e9 and 2e9.
  const std::array<float, 12> fog = {0, 0, 0, 0, 1e9f, 2e9f, 1e9f, 2e9f, 2e9f, 2e9f, 0, 0};
  std::array<float, 16> globals{};
  globals[0] = kWidth;
  globals[1] = kHeight;
  const struct {
    const char* name;
    const void* data;
    std::size_t bytes;
  } blocks[] = {{"NameplateMaterial", words.data(), words.size() * 4},
                {"DynamicTransforms", transforms.data(), sizeof(transforms)},
                {"Projection", identity.data(), sizeof(identity)},
                {"Fog", fog.data(), sizeof(fog)},
                {"Globals", globals.data(), sizeof(globals)}};
  GLuint binding = 0;
  for (const auto& block : blocks) {
    const GLuint index = p_glGetUniformBlockIndex(program, block.name);
    // The block is absent or was optimised away. Binding numbers advance only for blocks that were
    // found, so they run from 0 without gaps.
    if (index == GL_INVALID_INDEX) continue;
    objects.buffers.push_back(make_buffer(block.data, block.bytes));
    p_glUniformBlockBinding(program, index, binding);
    p_glBindBufferBase(GL_UNIFORM_BUFFER, binding, objects.buffers.back());
    ++binding;
  }
  // Loose uniforms.
  for (const UniformEntry& entry :
       write_uniform_layout(static_cast<std::uint32_t>(graph.tone_groups.size()), dialect)) {
    const GLint at = p_glGetUniformLocation(program, entry.name.c_str());
    if (at < 0) continue;
    // entry.word counts 32-bit words, not bytes. The casts below reinterpret the stored bits
    // without converting them, and entry.ints has to agree with the declared type, because GL
    // rejects a float call on an integer uniform and the reverse.
    const std::uint32_t* first = words.data() + entry.word;
    if (entry.ints) {
      p_glUniform4iv(at, static_cast<GLsizei>(entry.count), reinterpret_cast<const GLint*>(first));
    } else {
      p_glUniform4fv(at, static_cast<GLsizei>(entry.count),
                     reinterpret_cast<const GLfloat*>(first));
    }
  }
  const std::array<float, 4> ones = {1, 1, 1, 1};
  const std::array<float, 4> clear = {0, 0, 0, 0};
  for (const char* uniform : {"ColorModulator", "NameplateLight"}) {
    const GLint at = p_glGetUniformLocation(program, uniform);
    if (at >= 0) p_glUniform4fv(at, 1, ones.data());
  }
  if (const GLint at = p_glGetUniformLocation(program, "FogColor"); at >= 0)
    p_glUniform4fv(at, 1, clear.data());
  if (const GLint at = p_glGetUniformLocation(program, "FogStart"); at >= 0)
    p_glUniform1f(at, 1e9f);
  if (const GLint at = p_glGetUniformLocation(program, "FogEnd"); at >= 0) p_glUniform1f(at, 2e9f);
  if (const GLint at = p_glGetUniformLocation(program, "ScreenSize"); at >= 0) {
    p_glUniform2f(at, kWidth, kHeight);
  }
  // Identity matrices leave the quad's corners as clip coordinates, so -1 to 1 fills the viewport
  // exactly.
  for (const char* matrix : {"ModelViewMat", "ProjMat"}) {
    const GLint at = p_glGetUniformLocation(program, matrix);
    if (at >= 0) p_glUniformMatrix4fv(at, 1, GL_FALSE, identity.data());
  }
}

// Entry e on its sampler, a white light map, all texel-exact.
void bind_textures(GLuint program, const MaterialGraph& graph, ShaderDialect dialect,
                   const testing::ShaderTextures& textures, DrawObjects& objects) {
  const auto bind_texture = [&](GLuint unit, const PlateTexture& texture,
                                const std::string& sampler) {
    // Looked up before anything is created, so a sampler the program lacks costs no texture and
    // leaves its unit untouched.
    const GLint at = p_glGetUniformLocation(program, sampler.c_str());
    if (at < 0) return;
    GLuint id = 0;
    p_glGenTextures(1, &id);
    objects.textures.push_back(id);
    p_glActiveTexture(GL_TEXTURE0 + unit);
    p_glBindTexture(GL_TEXTURE_2D, id);
    p_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    p_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(texture.width),
                   static_cast<GLsizei>(texture.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texture.rgba.data());
    // The default minification filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not sample its texels. Nearest filtering also returns stored bytes without
    // blending neighbours.
    p_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    p_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    p_glUniform1i(at, static_cast<GLint>(unit));
  };
  // Offered under both light map names; the lookup in bind_texture drops whichever the program
  // does not use.
  PlateTexture white;
  white.width = 16;
  white.height = 16;
  white.rgba.assign(16 * 16 * 4, 255);
  bind_texture(2, white, "Sampler2");
  bind_texture(7, white, "NameplateLightmap");
  const bool numbered =
      dialect == ShaderDialect::core_330_ubo || dialect == ShaderDialect::legacy_150;
  // At most four entries have a sampler, so the highest unit used here is 4 in the numbered
  // dialects and 11 in the others.
  for (std::size_t e = 0; e < std::min<std::size_t>(4, graph.textures.size()); ++e) {
    // The numbered dialects step over Sampler2, the light map: entries 0, 1, 2, 3 become Sampler0,
    // Sampler1, Sampler3, Sampler4 on units 0, 1, 3, 4. The others become NameplateSampler0 to
    // NameplateSampler3 on units 8 to 11.
    const std::size_t number = numbered && e >= 2 ? e + 1 : e;
    // Units 8 and up: unit 2 holds the light map that core_330's vertex shader reads as Sampler2.
    bind_texture(static_cast<GLuint>(numbered ? number : 8 + number), textures.entry(graph, e),
                 (numbered ? "Sampler" : "NameplateSampler") + std::to_string(number));
  }
}

// Draws the scene's area with the linked program; the pixels come back RGBA, row 0 first.
Outcome draw(GLuint program, const testing::ShaderMaterial& material, ShaderDialect dialect,
             const MaterialUniformInput& input, const testing::ShaderTextures& textures,
             std::vector<std::uint8_t>& rgba) {
  // Must come before set_uniforms and bind_textures, since the glUniform calls write to the
  // program in use.
  p_glUseProgram(program);
  DrawObjects objects;
  set_uniforms(program, material.graph, dialect, input, objects);
  bind_textures(program, material.graph, dialect, textures, objects);

  GLuint target = 0;
  p_glGenTextures(1, &target);
  objects.textures.push_back(target);
  // Unit 15 lies above every unit bind_textures uses, so binding the target does not displace one
  // of the material's textures.
  p_glActiveTexture(GL_TEXTURE0 + 15);
  p_glBindTexture(GL_TEXTURE_2D, target);
  p_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  p_glGenFramebuffers(1, &objects.framebuffer);
  p_glBindFramebuffer(GL_FRAMEBUFFER, objects.framebuffer);
  p_glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  if (p_glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    return {false, "framebuffer incomplete"};
  }
  p_glViewport(0, 0, kWidth, kHeight);
  // A pixel the quad misses would read back as transparent black. Blending is left in its initial
  // disabled state, so the target receives the fragment colour itself, rounded to 8 bits.
  p_glClearColor(0, 0, 0, 0);
  p_glClear(GL_COLOR_BUFFER_BIT);
  // UV0 is the pixel position over the area, its first row at the bottom of the target, where
  // glReadPixels starts.
  const auto x0 = static_cast<float>(input.area.x0);
  // Interpolation reaches pixel centres: in an area as wide as the target, column 3 gets x0 + 3.5.
  const auto y0 = static_cast<float>(input.area.y0);
  const auto x1 = static_cast<float>(input.area.x1);
  const auto y1 = static_cast<float>(input.area.y1);
  // Five floats per vertex, x y z u v, in strip order: bottom left, bottom right, top left, top
  // right. Hence the stride of 20 bytes and the UV offset of 12 used below.
  const std::array<float, 20> quad = {-1, -1, 0, x0, y0, 1, -1, 0, x1, y0,
                                      -1, 1,  0, x0, y1, 1, 1,  0, x1, y1};
  if (api_of(dialect) == Api::compat) {
    p_glBegin(GL_TRIANGLE_STRIP);
    p_glColor4f(1, 1, 1, 1);
    // glVertex3f emits a vertex with the current attributes, so its texture coordinate has to be
    // set first, while the colour set once holds for all four. For v = 2 the coordinate is
    // quad[13], quad[14] = x0, y1 and the position quad[10], quad[11] = -1, 1.
    for (int v = 0; v < 4; ++v) {
      p_glMultiTexCoord2f(GL_TEXTURE0, quad[5 * v + 3], quad[5 * v + 4]);
      p_glVertex3f(quad[5 * v], quad[5 * v + 1], 0);
    }
    p_glEnd();
  } else {
    // A core context refuses to draw without a vertex array object. Making a new one for each draw
    // keeps enabled attributes from carrying over to the next program.
    p_glGenVertexArrays(1, &objects.array);
    p_glBindVertexArray(objects.array);
    GLuint vertices = 0;
    p_glGenBuffers(1, &vertices);
    objects.buffers.push_back(vertices);
    p_glBindBuffer(GL_ARRAY_BUFFER, vertices);
    p_glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STATIC_DRAW);
    const GLint position = p_glGetAttribLocation(program, "Position");
    const GLint uv = p_glGetAttribLocation(program, "UV0");
    // A material that reads no position lets the compiler drop UV0.
    if (position >= 0) {
      p_glEnableVertexAttribArray(static_cast<GLuint>(position));
      p_glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    }
    if (uv >= 0) {
      p_glEnableVertexAttribArray(static_cast<GLuint>(uv));
      p_glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 20,
                              reinterpret_cast<const void*>(12));
    }
    // No array is enabled for this attribute, so its constant value applies to all four vertices.
    if (const GLint color = p_glGetAttribLocation(program, "Color"); color >= 0) {
      p_glVertexAttrib4f(static_cast<GLuint>(color), 1, 1, 1, 1);
    }
    if (const GLint light = p_glGetAttribLocation(program, "UV2"); light >= 0) {
      p_glVertexAttribI4i(static_cast<GLuint>(light), 240, 240, 0, 0);
    }
    p_glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  // The caller reuses this vector between scenes; assign restores the full size and clears old
  // pixels.
  rgba.assign(kWidth * kHeight * 4, 0);
  p_glPixelStorei(GL_PACK_ALIGNMENT, 1);
  p_glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // One check is enough for the whole draw: GL holds an error until it is read, so a failed call
  // in set_uniforms or bind_textures shows up here too. The number is printed in decimal, for
  // example 1282 for GL_INVALID_OPERATION (0x0502).
  if (const GLenum error = p_glGetError(); error != GL_NO_ERROR) {
    return {false, "GL error " + std::to_string(error)};
  }
  return {};
}

// The rendered pixels against the CPU evaluator's: at most one step per channel.
Outcome compare_with_cpu(const testing::ShaderMaterial& material, const MaterialUniformInput& input,
                         const testing::ShaderTextures& textures,
                         const std::vector<std::uint8_t>& rgba) {
  // Yields one word per pixel with alpha in the top byte, then red, green and blue.
  const std::vector<std::uint32_t> cpu = render_material_region(
      material.graph, testing::cpu_uniform_input(material.graph, input), textures.bundle, textures);
  int worst = 0;
  std::string first;
  for (std::size_t i = 0; i < cpu.size(); ++i) {
    const std::uint32_t want = cpu[i];
    // Reorders the word into the R, G, B, A order of glReadPixels: 0x80FF4020 becomes 255, 64, 32,
    // 128.
    const int expected[4] = {int(want >> 16 & 255), int(want >> 8 & 255), int(want & 255),
                             int(want >> 24)};
    for (int c = 0; c < 4; ++c) {
      const int step = std::abs(int(rgba[4 * i + c]) - expected[c]);
      // Strictly greater, so the text describes the first pixel with the largest difference: steps
      // of 1, 3, 2, 3 keep the text of the second.
      if (step > worst) {
        worst = step;
        char text[160];
        std::snprintf(text, sizeof text, "pixel (%zu, %zu) channel %d: shader %d, CPU %d",
                      i % kWidth, i / kWidth, c, int(rgba[4 * i + c]), expected[c]);
        first = text;
      }
    }
  }
  // A step of 1 is allowed for rounding that differs between the two evaluators; 2 fails.
  if (worst > 1) return {false, first};
  return {};
}

// Every scene of one material in one dialect; each failure is printed.
int render_material(const testing::ShaderMaterial& material, ShaderDialect dialect,
                    const std::map<std::string, std::string>& stubs,
                    const testing::ShaderTextures& textures,
                    const std::vector<std::uint32_t>& tones, int& renders) {
  const std::string name = material.name + "." + std::string(shader_dialect_name(dialect));
  std::string message;
  // The program is built once and drawn with every scene. A failed build counts as one failure and
  // adds nothing to the render count.
  const GLuint program = build_program(material, dialect, stubs, message);
  if (program == 0) {
    std::printf("%s: %s\n", name.c_str(), message.c_str());
    return 1;
  }
  int failures = 0;
  std::vector<std::uint8_t> rgba;
  for (const testing::ShaderScene& scene : testing::shader_scenes()) {
    const MaterialUniformInput input =
        testing::shader_uniform_input(material.graph, scene, textures, tones);
    ++renders;
    Outcome outcome = draw(program, material, dialect, input, textures, rgba);
    // A material that is not compared with the CPU is still drawn, and still fails on an
    // incomplete framebuffer or a GL error.
    if (outcome.ok && testing::compared_with_cpu(material.graph)) {
      outcome = compare_with_cpu(material, input, textures, rgba);
    }
    if (!outcome.ok) {
      ++failures;
      std::printf("%s, scene %s: %s\n", name.c_str(), scene.name.c_str(), outcome.message.c_str());
    }
  }
  // The program is still in use at this point, so GL defers the deletion until another one is
  // installed or the context goes away.
  p_glDeleteProgram(program);
  return failures;
}

}  // namespace

// Exit status: 0 when nothing failed, 1 for failed renders, 2 for a wrong command line, and
// missing_tool_status() when EGL or a context is unavailable.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: material_mesa_render <stubs file>\n");
    return 2;
  }
  // This is an extension entry point, so it is looked up at run time; a null result is treated
  // like a missing display.
  const auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get_display == nullptr ? EGL_NO_DISPLAY
                                              : get_display(EGL_PLATFORM_SURFACELESS_MESA,
                                                            EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    std::printf("no EGL surfaceless display (Mesa's libegl-mesa0): render check not run\n");
    return missing_tool_status();
  }
  // These inputs live in CPU memory and are shared by all three contexts; GL objects are made per
  // material or per draw, because they do not outlive their context.
  const std::map<std::string, std::string> stubs = read_stubs(argv[1]);
  const std::vector<testing::ShaderMaterial> materials = testing::shader_materials();
  const testing::ShaderTextures textures;
  const std::vector<std::uint32_t> tones = testing::shader_tone_colors();
  int failures = 0;
  int rendered = 0;
  for (const Api api : {Api::core, Api::compat, Api::es}) {
    // Selects the API that eglCreateContext creates a context for, so it must precede that call.
    eglBindAPI(api == Api::es ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION,
                           3,
                           EGL_CONTEXT_MINOR_VERSION,
                           3,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
    // GL 3.0 is the version GLSL 1.30 belongs to; the compatibility profile is requested for the
    // glBegin path in draw.
    const EGLint compat[] = {EGL_CONTEXT_MAJOR_VERSION,
                             3,
                             EGL_CONTEXT_MINOR_VERSION,
                             0,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                             EGL_NONE};
    const EGLint es[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    // No config is needed because no EGL surface is ever bound: all drawing goes to the
    // framebuffer object made in draw.
    const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                                api == Api::core     ? core
                                                : api == Api::compat ? compat
                                                                     : es);
    if (context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) || !load_functions()) {
      std::printf("no GL context of this kind: render check not run\n");
      return missing_tool_status();
    }
    // Casts 0 to 4 to the enum, so a dialect with a higher value stays untested until this bound
    // is raised.
    for (std::uint8_t d = 0; d < 5; ++d) {
      const auto dialect = static_cast<ShaderDialect>(d);
      if (api_of(dialect) != api) continue;
      for (const testing::ShaderMaterial& material : materials) {
        failures += render_material(material, dialect, stubs, textures, tones, rendered);
      }
    }
    // Released first, because EGL puts off destroying a context that is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
  eglTerminate(display);
  std::printf("%d renders, %d failed\n", rendered, failures);
  return failures == 0 ? 0 : 1;
}
