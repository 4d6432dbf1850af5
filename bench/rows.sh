# shellcheck shell=bash
# Shared by the bench scripts: the environment that draws the still game on a renderer row, with
# Mesa's software renderer offering only what a machine of that row offers.
row_environment() {  # row -> NAME=value words
    case $1 in
        gl3) echo "MVX_RENDERER=gl3" ;;
        gles3) echo "MVX_RENDERER=gles3 MESA_GL_VERSION_OVERRIDE=3.1" ;;  # Raspberry Pi OS, Panfrost
        gl2) echo "MVX_RENDERER=gl2 MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLES_VERSION_OVERRIDE=1.1" ;;
        gles2) echo "MVX_RENDERER=gles2 MESA_GL_VERSION_OVERRIDE=2.0 MESA_GLES_VERSION_OVERRIDE=2.0" ;;
        *) echo "no renderer row $1: gl3, gles3, gl2 or gles2" >&2; return 1 ;;
    esac
}
