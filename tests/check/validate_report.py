#!/usr/bin/env python3
"""validate_report.py SCHEMA FILE: checks every JSON document in FILE (one
pretty-printed document, or one a line) against the report schema; prints
the first fault and exits 1, or exits 0."""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)


# The report or the check error, by its own branch, so that a fault is named
# where it is rather than as "not valid under any of the given schemas".
def validator_for(document):
    branch = 'checkError' if isinstance(document, dict) and 'checkError' in document else 'report'
    return jsonschema.Draft202012Validator({'$defs': schema['$defs'], '$ref': f'#/$defs/{branch}'})

text = open(sys.argv[2], encoding='utf-8').read()
try:
    documents = [json.loads(text)]
except json.JSONDecodeError:
    documents = [json.loads(line) for line in text.splitlines() if line.strip()]
for number, document in enumerate(documents, 1):
    error = jsonschema.exceptions.best_match(validator_for(document).iter_errors(document))
    if error is not None:
        print(f'document {number}: /{"/".join(map(str, error.absolute_path))}: {error.message[:300]}')
        sys.exit(1)
