/*
 * Records, in order, the GL calls the program makes between Start and Stop, each as its entry
 * point's name with its arguments widened to double. The RECORD definitions below replace each
 * listed entry point, pass the call to Note and then forward it to the real function that Real
 * looks up. Start clears the list and turns recording on, Stop turns it off and hands the list
 * over, and Only filters a handed-over list by name. Calls outside Start and Stop still reach the
 * GL but leave no entry.
 */
#include "glrecorder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

namespace glrecorder {
namespace {

// Shared by Note, Start and Stop; while false, Note drops every call.
bool recording = false;
std::vector<Call> calls;

// args arrive already widened to double by the RECORD entry, so integer enums and floats share one
// list type.
void Note(const char* name, std::vector<double> args) {
    if (recording)
        calls.push_back({name, std::move(args)});
}

// Each RECORD entry calls this once, on its first call, and keeps the pointer in a static.
template <typename F>
F Real(const char* name) {
#ifdef _WIN32
    void* symbol = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name));
#else
    // RTLD_NEXT skips this executable's own definition of name and finds the next one in load
    // order, libGL's, so the forward does not call the recorder again.
    void* symbol = dlsym(RTLD_NEXT, name);
#endif
    // A missing entry point ends the process at once rather than letting a test run with a call
    // that goes nowhere.
    if (!symbol) {
        std::fprintf(stderr, "glrecorder: %s not found in libGL\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

} // namespace

void Start() {
    // The list Stop moved out of is left in an unspecified state; clearing here makes each
    // recording start empty.
    calls.clear();
    recording = true;
}

std::vector<Call> Stop() {
    recording = false;
    // Hands over the recorded list without copying its entries; call Start before recording again.
    return std::move(calls);
}

// Copies, in their recorded order, the calls whose name matches exactly; the result is empty if
// none do.
std::vector<Call> Only(const std::vector<Call>& all, const std::string& name) {
    std::vector<Call> result;
    for (const Call& call : all)
        if (call.name == name)
            result.push_back(call);
    return result;
}

} // namespace glrecorder

// Each definition notes its call and forwards it. The list holds what geometry, lights, display
// lists and the effects use; add an entry point here when a test needs it.
#ifdef _WIN32
// On Windows every call into opengl32.dll goes through its import pointer, __imp_NAME; the test
// executable defines that pointer itself, aimed at the recording function, so the linker takes it
// instead of the import library's.
#define RECORD(name, params, args, ...)                                                                                \
    extern "C" void APIENTRY Recorded_##name params {                                                                  \
        glrecorder::Note(#name, {__VA_ARGS__});                                                                        \
        static auto real = glrecorder::Real<void(APIENTRY*) params>(#name);                                            \
        real args;                                                                                                     \
    }                                                                                                                  \
    extern "C" {                                                                                                       \
    void(APIENTRY * __imp_##name) params = Recorded_##name;                                                            \
    }
#else
// The executable's own definitions win over libGL's.
#define RECORD(name, params, args, ...)                                                                                \
    extern "C" void name params {                                                                                      \
        glrecorder::Note(#name, {__VA_ARGS__});                                                                        \
        static auto real = glrecorder::Real<void(*) params>(#name);                                                    \
        real args;                                                                                                     \
    }
#endif

// For example glBegin(mode) notes {"glBegin", {double(mode)}} before calling the real glBegin, and
// glEnd notes an empty argument list.
RECORD(glBegin, (GLenum mode), (mode), double(mode))
RECORD(glEnd, (void), ())
RECORD(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), x, y, z)
RECORD(glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), x, y, z)
RECORD(glTexCoord2f, (GLfloat s, GLfloat t), (s, t), s, t)
RECORD(glEnable, (GLenum cap), (cap), double(cap))
RECORD(glDisable, (GLenum cap), (cap), double(cap))
RECORD(glTexGenf, (GLenum coord, GLenum pname, GLfloat param), (coord, pname, param), double(coord), double(pname),
       param)
RECORD(glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param), double(coord), double(pname),
       double(param))
RECORD(glCullFace, (GLenum mode), (mode), double(mode))
RECORD(glCallList, (GLuint list), (list), double(list))
RECORD(glNewList, (GLuint list, GLenum mode), (list, mode), double(list), double(mode))
RECORD(glEndList, (void), ())
RECORD(glPointSize, (GLfloat size), (size), size)
RECORD(glBindTexture, (GLenum target, GLuint texture), (target, texture), double(target), double(texture))
RECORD(glPushMatrix, (void), ())
RECORD(glPopMatrix, (void), ())
RECORD(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), x, y, z)
RECORD(glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor), double(sfactor), double(dfactor))
RECORD(glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param), double(target), double(pname),
       double(param))
RECORD(glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), r, g, b)
RECORD(glLineWidth, (GLfloat width), (width), width)
RECORD(glPolygonMode, (GLenum face, GLenum mode), (face, mode), double(face), double(mode))
RECORD(glShadeModel, (GLenum mode), (mode), double(mode))
RECORD(glFlush, (void), ())
