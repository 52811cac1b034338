// Validates a glTF or glb file with the Khronos glTF validator and prints, for the
// export tests, one "key value" per line:
//   errors N / warnings N / infos N / hints N    issue counts of the report
//   message SEVERITY CODE POINTER TEXT           every reported issue
//   generator TEXT, drawcalls N, vertices N, triangles N, attributes N
// The validator is found through NODE_PATH or the folder given as GLTF_VALIDATOR.
const fs = require('fs');
const validator = require(process.env.GLTF_VALIDATOR || 'gltf-validator');

const severities = ['error', 'warning', 'info', 'hint'];
const bytes = new Uint8Array(fs.readFileSync(process.argv[2]));
validator.validateBytes(bytes, {maxIssues: 1000})
    .then((report) => {
      const issues = report.issues;
      console.log('errors ' + issues.numErrors);
      console.log('warnings ' + issues.numWarnings);
      console.log('infos ' + issues.numInfos);
      console.log('hints ' + issues.numHints);
      for (const m of issues.messages) {
        console.log(['message', severities[m.severity] || m.severity, m.code, m.pointer || '-', m.message].join(' '));
      }
      const info = report.info || {};
      console.log('generator ' + (info.generator || ''));
      console.log('drawcalls ' + (info.drawCallCount || 0));
      console.log('vertices ' + (info.totalVertexCount || 0));
      console.log('triangles ' + (info.totalTriangleCount || 0));
      console.log('attributes ' + (info.maxAttributes || 0));
    })
    .catch((e) => {
      console.error('validator failed: ' + e);
      process.exit(2);
    });
