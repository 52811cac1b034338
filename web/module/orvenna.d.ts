// Types of orvenna.mjs: Orvenna Designer's modelling library in WebAssembly.

/** The library failed (its error flag was set), or could not be loaded. */
export declare class OrvennaError extends Error {}
/** A running build was stopped by cancel(); the scene is as it was before the call. */
export declare class CancelledError extends OrvennaError {}
/** The library made no solid of an outline (too few points, too close, no area). */
export declare class StrokeRefusedError extends OrvennaError {}
/** A sketch text that cannot be read or does not describe a sketch. */
export declare class SketchError extends Error {}
/** A picture that cannot be traced. */
export declare class TraceError extends Error {
  kind: "unreadable" | "bad-picture" | "bad-options" | "no-region" | "region-too-small" | "out-of-memory";
}

export type CombineMode = "union" | "intersection" | "subtract" | "subtract-from";
export type Axis = "x" | "y" | "z";
export type ViewName = "front" | "back" | "left" | "right" | "top" | "bottom";
/** A rotation (w, x, y, z), or a named view. */
export type Orientation = [number, number, number, number] | ViewName;
/** A Float32Array (or Float64Array) of x, y pairs, or an array of [x, y]. */
export type Points = Float32Array | Float64Array | Array<[number, number]>;

export declare const COMBINE_MODES: readonly CombineMode[];
export declare const AXES: readonly Axis[];
export declare const VIEWS: Readonly<Record<ViewName, [number, number, number, number]>>;

export interface Mirror {
  enabled?: boolean;
  axis?: Axis | 0 | 1 | 2;
  /** Where the mirror plane lies on the axis. */
  plane?: number;
}

export interface StrokeSettings {
  mode?: CombineMode | 0 | 1 | 2 | 3;
  /** [r, g, b], whole numbers 0..255. */
  colour?: [number, number, number];
  depthOffset?: number;
  depthScale?: number;
  tiltX?: number;
  tiltY?: number;
  thickness?: number;
  mirror?: boolean | Mirror;
}

export interface NewStrokeSettings extends StrokeSettings {
  /** The view the outline was drawn under; "front" by default. */
  orientation?: Orientation;
}

export interface StrokeState {
  points: Float32Array;
  orientation: [number, number, number, number];
  mode: CombineMode;
  colour: [number, number, number];
  depthOffset: number;
  depthScale: number;
  tiltX: number;
  tiltY: number;
  thickness: number;
  mirror: { enabled: boolean; axis: Axis; plane: number };
}

export interface Mesh {
  /** x y z per vertex, scene coordinates. */
  positions: Float32Array;
  /** The unit vertex normal per vertex (0 0 0 where a vertex has none). */
  normals: Float32Array;
  /** r g b (0..255) per vertex. */
  colours: Uint8Array;
  /** Three vertex indices per triangle; each quad split as (0, 1, 2), (0, 2, 3). */
  indices: Uint32Array;
  /** The library's triangles and quads, unsplit. */
  triangles: Uint32Array;
  quads: Uint32Array;
}

export type ExportFormat = "obj" | "ply" | "stl" | "off" | "wrl" | "glb" | "dae" | "x3d" | "dxf" | "3mf";

/** The options of `orvenna export`; each format takes only its own. */
export interface ExportOptions {
  /** obj, ply */
  normals?: boolean;
  /** obj, 3mf */
  colours?: boolean;
  /** ply, stl */
  binary?: boolean;
  /** dae */
  zUp?: boolean;
  /** 3mf */
  onPlate?: boolean;
  /** obj: the object name */
  name?: string;
  /** ply: a comment line */
  comment?: string;
  /** dae: the author */
  author?: string;
  /** 3mf: micron, millimeter (default), centimeter, inch, foot, meter */
  unit?: string;
}

export interface TraceOptions {
  channel?: "automatic" | "brightness" | "alpha";
  /** 0..255; Otsu's method when left out. */
  threshold?: number;
  invert?: boolean;
  holes?: boolean;
  /** Pixels: smaller specks dropped, smaller holes filled. */
  minArea?: number;
  scale?: number;
  offset?: [number, number];
  /** Between outline points, 0.035..1 (0.05 by default). */
  spacing?: number;
  /** What messages call the picture. */
  name?: string;
}

export interface TracedOutline {
  kind: "region" | "hole";
  region: number;
  hole: number;
  inradius: number;
  /** A hole's: the half-depth its region's solid reaches over it (depth scale 1, no band); 0 for a region. */
  cutDepth: number;
  /** A hole's: its region outline's box centre less its own, [x, y]; [0, 0] for a region. */
  cutShift: [number, number];
  /** x, y pairs of a closed, counter-clockwise outline. */
  points: Float64Array;
}

export interface Trace {
  width: number;
  height: number;
  channel: "brightness" | "alpha";
  threshold: number;
  pixelSize: number;
  regions: number;
  holes: number;
  outlines: TracedOutline[];
}

export declare class Scene {
  readonly groupCount: number;
  readonly currentGroup: number;
  selectGroup(index: number): void;
  addGroup(placement?: { offset?: [number, number, number]; scale?: number }): number;
  deleteGroup(): void;
  groupTransform(): { offset: [number, number, number]; scale: number };
  setGroupTransform(placement: { offset?: [number, number, number]; scale?: number }): void;
  reset(): void;

  readonly strokeCount: number;
  readonly totalStrokeCount: number;
  /** 1-based; 0 before the first stroke. */
  readonly currentStroke: number;
  selectStroke(index: number): void;
  deleteStroke(): void;
  resolution: number;
  workLimit: number;
  memoryLimit: number;

  /** Returns the new stroke's 1-based place in the current group's history. */
  addStroke(points: Points, settings?: NewStrokeSettings): number;
  setStrokeSettings(settings: StrokeSettings): void;
  strokeSettings(): StrokeState;
  strokePoints(): Float32Array;
  setStrokePoints(points: Points): void;

  reliefSize(): { width: number; height: number };
  /** Front and back factors, and cells (width x height floats) painted directly. */
  setRelief(relief: { front?: number; back?: number; cells?: ArrayLike<number> }): void;

  /** Builds the final surfaces; throws CancelledError when cancel() stopped it. */
  build(onProgress?: (fraction: number) => void): void;
  cancel(): void;
  readonly isBuilt: boolean;
  mesh(options?: { final?: boolean }): Mesh;
  readonly exportFormats: Array<{ extension: ExportFormat; description: string; options: Array<keyof ExportOptions> }>;
  export(format: ExportFormat, options?: ExportOptions): Uint8Array;

  loadSketch(text: string, options?: { files?: Record<string, Uint8Array | ArrayBuffer> }): void;
  saveSketch(): string;
  traceImage(bytes: Uint8Array | ArrayBuffer, options?: TraceOptions): Trace;
  /** The band a traced hole's stroke needs to cut through its region made with these settings. */
  holeThickness(outline: TracedOutline, like?: { depthScale?: number; thickness?: number; tilt?: [number, number] }): number;
}

/** A new scene, in an instance of the library of its own. */
export declare function createScene(): Promise<Scene>;
/** Traces a PNG or JPEG picture into outlines in the library's drawing coordinates. */
export declare function traceImage(bytes: Uint8Array | ArrayBuffer, options?: TraceOptions): Promise<Trace>;
