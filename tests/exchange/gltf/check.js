// Validates one GLB file and prints the validator's report as JSON; exits 0
// only when the report has no errors.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require(path.join(__dirname, 'node_modules', 'gltf-validator'));

const file = process.argv[2];
if (!file) {
    console.error('usage: node check.js FILE.glb');
    process.exit(2);
}
validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    maxIssues: 100,
    externalResourceFunction: () => Promise.reject(new Error('external resources are not allowed')),
}).then((report) => {
    console.log(JSON.stringify(report.issues));
    process.exit(report.issues.numErrors === 0 ? 0 : 1);
}).catch((error) => {
    console.error(String(error));
    process.exit(3);
});
