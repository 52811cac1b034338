// WebGL2 drawing of the library's mesh with three.js: the camera of camera.js, lit
// (physically based, two lights) and cartoon (three tones and a dark outline) styles.
import * as THREE from "three";

import { conjugate } from "./camera.js";

export class Viewer {
  constructor(canvas) {
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0xe8ecf0);
    this.camera = new THREE.OrthographicCamera(-1, 1, 1, -1, -100, 100);
    this.scene.add(new THREE.HemisphereLight(0xffffff, 0x667788, 1.2));
    this.light = new THREE.DirectionalLight(0xffffff, 1.6);
    this.light.position.set(0.4, 0.8, 1);
    this.camera.add(this.light);
    this.scene.add(this.camera);
    this.style = "lit";
    this.group = new THREE.Group();
    this.scene.add(this.group);
    const tones = new Uint8Array([90, 170, 255]);
    this.gradient = new THREE.DataTexture(tones, 3, 1, THREE.RedFormat);
    this.gradient.minFilter = this.gradient.magFilter = THREE.NearestFilter;
    this.gradient.needsUpdate = true;
    this.mesh = null;
    this.lastFrameMs = 0;
  }

  setMesh(mesh) {
    for (const child of [...this.group.children]) {
      child.geometry.dispose();
      this.group.remove(child);
    }
    this.mesh = mesh;
    if (!mesh || mesh.indices.length === 0) return;
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.BufferAttribute(mesh.positions, 3));
    geometry.setAttribute("normal", new THREE.BufferAttribute(mesh.normals, 3));
    geometry.setAttribute("color", new THREE.BufferAttribute(mesh.colours, 3, true));
    geometry.setIndex(new THREE.BufferAttribute(mesh.indices, 1));
    const material = this.style === "cartoon"
      ? new THREE.MeshToonMaterial({ vertexColors: true, gradientMap: this.gradient })
      : new THREE.MeshLambertMaterial({ vertexColors: true });
    material.side = THREE.DoubleSide;
    this.group.add(new THREE.Mesh(geometry, material));
    if (this.style === "cartoon") {
      // The outline: the back faces of a copy pushed out along the normals.
      const outline = geometry.clone();
      const p = outline.getAttribute("position").array.slice();
      const n = mesh.normals;
      for (let i = 0; i < p.length; ++i) p[i] += n[i] * 0.012;
      outline.setAttribute("position", new THREE.BufferAttribute(p, 3));
      this.group.add(new THREE.Mesh(outline, new THREE.MeshBasicMaterial({ color: 0x1a1a22, side: THREE.BackSide })));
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
    this.renderer.render(this.scene, this.camera);
    this.lastFrameMs = performance.now() - started;
  }
}
