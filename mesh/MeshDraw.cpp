#include "mesh/Mesh.h"
#include "platform/gl.h"

void TGLMesh1::Draw() const {
    // One glBegin/glEnd per face, so that outlines close on each triangle.
    for (const TMeshFace& face : Faces) {
        glBegin(Mode);
        if (Smooth == 0) glNormal3fv(face.Normal.data());
        for (const std::uint16_t corner : face.Corners) {
            const TMeshVertex& vertex = Vertices[corner];
            if (Smooth == 1) glNormal3fv(vertex.Normal.data());
            glVertex3fv(vertex.Position.data());
        }
        glEnd();
    }
}
