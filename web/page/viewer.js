// WebGL2 drawing of the library's mesh with three.js: the camera of camera.js, lit (a
// sky light and a light from the viewer's upper left, diffuse) and cartoon (three tones
// and a dark outline) styles. The lighting is worked out per vertex (the cartoon's tone
// picked per pixel) and only front faces are drawn, so that a frame costs little even
// in software rendering; the materials are made once and each mesh is one geometry.
import * as THREE from "three";

import { conjugate } from "./camera.js";

// The light from the viewer's side, in the viewer's frame; the sky light from +y.
const VIEWER_LIGHT = new THREE.Vector3(0.4, 0.8, 1).normalize();
const SKY = new THREE.Color(0xffffff).multiplyScalar(1.2);
const GROUND = new THREE.Color(0x667788).multiplyScalar(1.2);
const SUN = new THREE.Color(0xffffff).multiplyScalar(1.6);

// Diffuse (Lambert) light of a linear colour: (sky and ground blended by the normal's
// height) + (the light from the viewer's side) x max(0, n.l), over pi; the cartoon
// style takes n.l to its fragments and puts the viewer's light in three tones there.
const vertexShader = /* glsl */ `
uniform vec3 lightDirection;
uniform vec3 skyColour;
uniform vec3 groundColour;
uniform vec3 sunColour;
uniform float cartoon;
varying vec3 vertexColour;
varying vec3 light;
varying float facing;
const float INVERSE_PI = 0.3183098861837907;
void main() {
  vec3 n = normalize(normal);
  facing = dot(n, lightDirection);
  light = mix(groundColour, skyColour, 0.5 * n.y + 0.5) + (1.0 - cartoon) * max(facing, 0.0) * sunColour;
  vertexColour = color * INVERSE_PI;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const fragmentShader = /* glsl */ `
uniform vec3 sunColour;
uniform float cartoon;
varying vec3 vertexColour;
varying vec3 light;
varying float facing;
void main() {
  vec3 total = light;
  if (cartoon > 0.5) {
    // Three tones by where n.l falls ([-1, 1] in thirds).
    float u = 0.5 * facing + 0.5;
    total += (u < 1.0 / 3.0 ? 90.0 / 255.0 : (u < 2.0 / 3.0 ? 170.0 / 255.0 : 1.0)) * sunColour;
  }
  gl_FragColor = vec4(vertexColour * total, 1.0);
  #include <colorspace_fragment>
}`;

function shadedMaterial(cartoon) {
  return new THREE.ShaderMaterial({
    vertexShader,
    fragmentShader,
    vertexColors: true,
    // The library's solids are closed and wound outward: their back faces are hidden,
    // and not drawing them halves what software rendering rasterises.
    side: THREE.FrontSide,
    uniforms: {
      lightDirection: { value: VIEWER_LIGHT.clone() },
      skyColour: { value: SKY },
      groundColour: { value: GROUND },
      sunColour: { value: SUN },
      cartoon: { value: cartoon ? 1 : 0 },
    },
  });
}

export class Viewer {
  constructor(canvas) {
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false, alpha: false, stencil: false });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0xe8ecf0);
    this.camera = new THREE.OrthographicCamera(-1, 1, 1, -1, -100, 100);
    this.scene.add(this.camera);
    this.style = "lit";
    this.materials = { lit: shadedMaterial(false), cartoon: shadedMaterial(true) };
    this.outlineMaterial = new THREE.MeshBasicMaterial({ color: 0x1a1a22, side: THREE.BackSide });
    this.solid = null;
    this.outline = null;
    this.mesh = null;
    this.lastFrameMs = 0;
  }

  setMesh(mesh) {
    for (const shown of [this.solid, this.outline]) {
      if (!shown) continue;
      shown.geometry.dispose();
      this.scene.remove(shown);
    }
    this.solid = this.outline = null;
    this.mesh = mesh;
    if (!mesh || mesh.indices.length === 0) return;
    // The worker's arrays as they came (transferred, not copied).
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.BufferAttribute(mesh.positions, 3));
    geometry.setAttribute("normal", new THREE.BufferAttribute(mesh.normals, 3));
    geometry.setAttribute("color", new THREE.BufferAttribute(mesh.colours, 3, true));
    geometry.setIndex(new THREE.BufferAttribute(mesh.indices, 1));
    this.solid = new THREE.Mesh(geometry, this.materials[this.style] || this.materials.lit);
    this.scene.add(this.solid);
    if (this.style === "cartoon") {
      // The outline: the back faces of a copy pushed out along the normals.
      const p = mesh.positions.slice();
      const n = mesh.normals;
      for (let i = 0; i < p.length; ++i) p[i] += n[i] * 0.012;
      const outline = new THREE.BufferGeometry();
      outline.setAttribute("position", new THREE.BufferAttribute(p, 3));
      outline.setIndex(geometry.getIndex());
      this.outline = new THREE.Mesh(outline, this.outlineMaterial);
      this.scene.add(this.outline);
    }
  }

  setStyle(style) {
    this.style = style;
    this.setMesh(this.mesh);
  }

  render(view, width, height) {
    const started = performance.now();
    if (width !== this.width || height !== this.height) {
      // (Setting the canvas size, even to the same one, makes its drawing buffer anew.)
      this.renderer.setSize(width, height, false);
      this.width = width;
      this.height = height;
    }
    const [hx, hy] = view.halfExtent({ width, height });
    const s = view.size;
    Object.assign(this.camera, { left: -hx * s, right: hx * s, top: hy * s, bottom: -hy * s });
    this.camera.updateProjectionMatrix();
    const q = conjugate(view.orientation); // the camera's turn: from the viewer's frame into the scene's
    this.camera.quaternion.set(q[1], q[2], q[3], q[0]);
    this.camera.position.set(...view.centre);
    // The viewer's light turns with the camera.
    const direction = VIEWER_LIGHT.clone().applyQuaternion(this.camera.quaternion);
    for (const material of Object.values(this.materials)) material.uniforms.lightDirection.value.copy(direction);
    this.renderer.render(this.scene, this.camera);
    this.lastFrameMs = performance.now() - started;
  }
}
